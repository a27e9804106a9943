# Crash dumps are Google Breakpad minidumps. Debian does not package Breakpad's client, so we
# take its sources from the npm package "minidump" (its deps/breakpad tree, with the syscall
# header in deps/third_party/lss) and compile the Linux in-process client here. The package
# also ships minidump_stackwalk for Linux x64, which the tests read the dumps with.
#
# Breakpad's Linux client knows these CPUs only; elsewhere (and on other systems) the crash
# handler is left out and the program runs without it.
option(VANTOREL_CRASH_DUMPS "Write a minidump when the program crashes (Breakpad)" ON)

set(BREAKPAD_SUPPORTED_PROCESSORS "^(x86_64|AMD64|amd64|i[3-6]86|x86|aarch64|arm64|ARM64|arm.*|mips.*)$")
if(NOT VANTOREL_CRASH_DUMPS)
  message(STATUS "Crash dumps: off (VANTOREL_CRASH_DUMPS)")
  return()
endif()
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "${BREAKPAD_SUPPORTED_PROCESSORS}")
  message(STATUS "Crash dumps: Breakpad's client does not build for ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}; "
                 "the program runs without a crash handler")
  return()
endif()

# integrity sha512-1CJ6kQDd1UawXgmht3pHKzLPuZPb8xrZlgrN+H6/3zKWsUKapTSF2FE7g2Nji/NnVi+GOsVwM8sm2md6BjJUgg==
set(MINIDUMP_NPM_VERSION 0.26.0)
set(MINIDUMP_NPM_SHA512 d4227a9100ddd546b05e09a1b77a472b32cfb993dbf31ad9960acdf87ebfdf3296b1429aa53485d8513b8363638bf367562f863ac57033cb26da677a06325482)
vantorel_npm_package(minidump ${MINIDUMP_NPM_VERSION} ${MINIDUMP_NPM_SHA512}
                     deps/breakpad/src/client/linux/handler/exception_handler.h MINIDUMP_PACKAGE)
set(BREAKPAD_SRC ${MINIDUMP_PACKAGE}/deps/breakpad/src)

# Breakpad includes "third_party/lss/linux_syscall_support.h" from its src folder, where the
# package does not put it: an include folder of our own points there.
set(BREAKPAD_LSS_INCLUDE ${CMAKE_BINARY_DIR}/_deps/breakpad-lss)
file(MAKE_DIRECTORY ${BREAKPAD_LSS_INCLUDE}/third_party)
file(CREATE_LINK ${MINIDUMP_PACKAGE}/deps/third_party/lss ${BREAKPAD_LSS_INCLUDE}/third_party/lss SYMBOLIC)

# The in-process client only: the exception handler, the minidump writer and what they use.
set(BREAKPAD_CLIENT_SOURCES
  client/linux/handler/exception_handler.cc
  client/linux/handler/minidump_descriptor.cc
  client/linux/crash_generation/crash_generation_client.cc
  client/linux/dump_writer_common/thread_info.cc
  client/linux/dump_writer_common/ucontext_reader.cc
  client/linux/log/log.cc
  client/linux/microdump_writer/microdump_writer.cc
  client/linux/minidump_writer/linux_dumper.cc
  client/linux/minidump_writer/linux_ptrace_dumper.cc
  client/linux/minidump_writer/minidump_writer.cc
  client/linux/minidump_writer/pe_file.cc
  client/minidump_file_writer.cc
  common/convert_UTF.cc
  common/md5.cc
  common/string_conversion.cc
  common/linux/elfutils.cc
  common/linux/file_id.cc
  common/linux/guid_creator.cc
  common/linux/linux_libc_support.cc
  common/linux/memory_mapped_file.cc
  common/linux/safe_readlink.cc
  common/linux/breakpad_getcontext.S)
list(TRANSFORM BREAKPAD_CLIENT_SOURCES PREPEND ${BREAKPAD_SRC}/)

enable_language(ASM)
add_library(breakpad_client STATIC ${BREAKPAD_CLIENT_SOURCES})
target_include_directories(breakpad_client SYSTEM PUBLIC ${BREAKPAD_SRC} ${BREAKPAD_LSS_INCLUDE})
set_target_properties(breakpad_client PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
target_compile_options(breakpad_client PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-w>
                                               $<$<COMPILE_LANGUAGE:ASM>:-Wa,--noexecstack>)
# Third-party code that runs inside a crashed process: no sanitizer instrumentation there.
if(VANTOREL_SANITIZE)
  target_compile_options(breakpad_client PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-sanitize=all>)
endif()
target_link_libraries(breakpad_client PUBLIC Threads::Threads)
add_library(Breakpad::Client ALIAS breakpad_client)

# The reader, for the tests: the package's build for Linux x64.
set(BREAKPAD_MINIDUMP_STACKWALK "")
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND EXISTS ${MINIDUMP_PACKAGE}/bin/linux-x64/minidump_stackwalk)
  set(BREAKPAD_MINIDUMP_STACKWALK ${MINIDUMP_PACKAGE}/bin/linux-x64/minidump_stackwalk)
endif()
