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

# vantorel_test(<folder> SOURCES ... [LIBS ...] [TIMEOUT <s>] [GROUPS "A,B" ...]): one QtTest
# executable tst_<folder> per subsystem folder, and one CTest test per test class in it, named
# tst_<folder>:<Class> and labelled with the folder name, so that CTest runs the classes side by
# side. A class is found when the configure step reads its VANTOREL_TEST_CLASS(<Class>) line (at
# the start of a line) in the sources; a source edited or added re-runs the configure step.
# GROUPS names classes that run together in one process, as one test named after the first.
# SHARDS "<Class>:<n>" ... splits a slow class into n tests, tst_<folder>:<Class>/<k>of<n>, each a
# process that runs its share of the class's functions and data rows (dealt in turn).
# tst_<folder>:registration fails when a registered class has no test of its own, or when the
# shards of a class would not run each of its rows exactly once.
function(vantorel_test folder)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;GROUPS;SHARDS" ${ARGN})
  set(target tst_${folder})
  add_executable(${target} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE
    VANTOREL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_LIBS})

  # The classes, in the order of the sources.
  set(classes)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT path MATCHES "\\.(cpp|cc|cxx)$" OR NOT EXISTS ${path})
      continue()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(STRINGS ${path} lines REGEX "^VANTOREL_TEST_CLASS\\([A-Za-z_][A-Za-z0-9_]*\\)")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^VANTOREL_TEST_CLASS\\(([A-Za-z_][A-Za-z0-9_]*)\\).*" "\\1" class "${line}")
      list(APPEND classes ${class})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES classes)

  # One run per group, then one per class left.
  set(runs)
  set(grouped)
  foreach(group IN LISTS ARG_GROUPS)
    string(REPLACE "," ";" members "${group}")
    foreach(member IN LISTS members)
      if(NOT member IN_LIST classes)
        message(FATAL_ERROR "${target}: the group ${group} names ${member}, which no source registers")
      endif()
    endforeach()
    list(APPEND grouped ${members})
    list(APPEND runs "${group}")
  endforeach()
  set(sharded)
  foreach(shard IN LISTS ARG_SHARDS)
    if(NOT shard MATCHES "^([A-Za-z_][A-Za-z0-9_]*):([1-9][0-9]*)$")
      message(FATAL_ERROR "${target}: the shards ${shard} are not <Class>:<count>")
    endif()
    set(class ${CMAKE_MATCH_1})
    set(count ${CMAKE_MATCH_2})
    if(NOT class IN_LIST classes)
      message(FATAL_ERROR "${target}: the shards ${shard} name ${class}, which no source registers")
    endif()
    if(class IN_LIST grouped OR class IN_LIST sharded)
      message(FATAL_ERROR "${target}: ${class} is split into shards and also grouped or split again")
    endif()
    list(APPEND sharded ${class})
    foreach(k RANGE 1 ${count})
      list(APPEND runs "${class}@${k}/${count}")
    endforeach()
  endforeach()
  foreach(class IN LISTS classes)
    if(NOT class IN_LIST grouped AND NOT class IN_LIST sharded)
      list(APPEND runs ${class})
    endif()
  endforeach()

  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen")
  # QtTest's watchdog gives a function 15 min, not 300 s: a slow function on a busy machine
  # or under the sanitizer is not a hang, and a real hang still ends with its name.
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=900000")
  if(VANTOREL_SANITIZE)
    # A huge allocation fails as it does without the sanitizer (tests feed files that ask for one).
    list(APPEND env "ASAN_OPTIONS=allocator_may_return_null=1"
                    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
                    "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  foreach(run IN LISTS runs)
    string(REGEX REPLACE ",.*" "" first "${run}")
    # Class@k/n: the test Class/kofn, at home in Class-kofn.
    string(REGEX REPLACE "@([0-9]+)/([0-9]+)$" "/\\1of\\2" shown "${first}")
    string(REPLACE "/" "-" home "${shown}")
    set(name ${target}:${shown})
    add_test(NAME ${name} COMMAND ${target} ${run})
    # Each run has a home folder of its own.
    set_tests_properties(${name} PROPERTIES LABELS ${folder} TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${env};VANTOREL_TEST_HOME=${CMAKE_CURRENT_BINARY_DIR}/home/${home}")
  endforeach()
  string(REPLACE ";" "," all "${classes}")
  string(REPLACE ";" "," shards "${ARG_SHARDS}")
  add_test(NAME ${target}:registration COMMAND ${target} --check-classes "${all}" "${shards}")
  set_tests_properties(${target}:registration PROPERTIES LABELS ${folder} ENVIRONMENT "${env}")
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
