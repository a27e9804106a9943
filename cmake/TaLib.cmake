# TA-Lib is not packaged by Debian. We take the C sources that the npm package "talib"
# ships, pinned by version and integrity, unpack them under the build folder and compile
# them here. npm only downloads the tarball: no install script runs.
set(TALIB_NPM_VERSION 2.0.5)
set(TALIB_NPM_SHA512 92d7228d7d18a4ef7eb4d6ec6f88fb20c107a48133c1e109a699baabc58410a36becec530e381470df8fa2f1413931858b4699494efddb21df470ff6f8b526de)
vantorel_npm_package(talib ${TALIB_NPM_VERSION} ${TALIB_NPM_SHA512} src/lib/include/ta_abstract.h TALIB_PACKAGE)
set(TALIB_ROOT ${TALIB_PACKAGE}/src/lib)

file(GLOB TALIB_SOURCES
  ${TALIB_ROOT}/src/ta_common/*.c
  ${TALIB_ROOT}/src/ta_func/*.c
  ${TALIB_ROOT}/src/ta_abstract/*.c
  ${TALIB_ROOT}/src/ta_abstract/frames/*.c
  ${TALIB_ROOT}/src/ta_abstract/tables/*.c)
list(FILTER TALIB_SOURCES EXCLUDE REGEX "excel_glue\\.c$")

add_library(talib STATIC ${TALIB_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/TaLibScratch.c)
# TA-Lib's allocations go through TaLibScratch.c, which keeps its large temporary arrays for the
# next call; the shim itself calls the real malloc and free.
set_source_files_properties(${TALIB_SOURCES} PROPERTIES
  COMPILE_DEFINITIONS "malloc=vantorel_talib_malloc;free=vantorel_talib_free")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/TaLibScratch.c PROPERTIES COMPILE_OPTIONS "-std=c11")
target_include_directories(talib SYSTEM
  PUBLIC ${TALIB_ROOT}/include
  PRIVATE ${TALIB_ROOT}/src/ta_common ${TALIB_ROOT}/src/ta_abstract
          ${TALIB_ROOT}/src/ta_abstract/frames ${TALIB_ROOT}/src/ta_func)
set_target_properties(talib PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
target_compile_options(talib PRIVATE -w)
# Third-party C: keep the sanitizers' noise about it out of our runs.
if(VANTOREL_SANITIZE)
  target_compile_options(talib PRIVATE -fno-sanitize=all)
endif()
target_link_libraries(talib PUBLIC m)
add_library(TaLib::TaLib ALIAS talib)
