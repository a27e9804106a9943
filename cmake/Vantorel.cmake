# Helpers shared by the subsystem folders.

# vantorel_library(<name> SOURCES ... [LIBS ...]): the static library of one folder,
# named vantorel_<name>, warnings on.
function(vantorel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(vantorel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vantorel_${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(vantorel_${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(vantorel_${name} PUBLIC QT_NO_FOREACH QT_DEPRECATED_WARNINGS)
  if(ARG_LIBS)
    target_link_libraries(vantorel_${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# vantorel_test(<folder> SOURCES ... [LIBS ...]): one QtTest executable tst_<folder> per
# subsystem folder, registered with CTest and labelled with the folder name. The sources
# hold any number of test classes registered with VANTOREL_TEST_CLASS (tests/common).
function(vantorel_test folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target tst_${folder})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    VANTOREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_LIBS})
  add_test(NAME ${target} COMMAND ${target})
  # QtTest's watchdog gives a function 15 min, not 300 s: a slow function on a busy machine
  # or under the sanitizer is not a hang, and a real hang still ends with its name.
  set(test_env "QT_QPA_PLATFORM=offscreen;VANTOREL_TEST_HOME=${CMAKE_CURRENT_BINARY_DIR}/home;QTEST_FUNCTION_TIMEOUT=900000")
  if(VANTOREL_SANITIZE)
    # A huge allocation fails as it does without the sanitizer (tests feed files that ask for one).
    list(APPEND test_env "ASAN_OPTIONS=allocator_may_return_null=1"
                         "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
                         "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  set_tests_properties(${target} PROPERTIES LABELS ${folder} ENVIRONMENT "${test_env}" TIMEOUT 900)
endfunction()

# vantorel_bench(<folder> SOURCES ... [LIBS ...]): one Google Benchmark executable per
# subsystem, built with the project, never run by CI.
function(vantorel_bench folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target bench_${folder})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_link_libraries(${target} PRIVATE benchmark::benchmark benchmark::benchmark_main ${ARG_LIBS})
endfunction()
