# Third-party sources that Debian does not package come from npm packages, pinned by version
# and integrity. npm only downloads the tarball (no install script runs); the build checks its
# SHA-512 and unpacks it under the build folder, or under $VANTOREL_DEPS_CACHE when that is set.
# Nothing of it is committed.
#
# vantorel_npm_package(<name> <version> <sha512 hex> <file the package holds> <out variable>)
# sets <out variable> to the unpacked package folder.
function(vantorel_npm_package name version sha512 marker out)
  if(DEFINED ENV{VANTOREL_DEPS_CACHE})
    set(cache $ENV{VANTOREL_DEPS_CACHE}/${name}-${version})
  else()
    set(cache ${CMAKE_BINARY_DIR}/_deps/${name}-${version})
  endif()
  set(tarball ${cache}/${name}-${version}.tgz)
  set(root ${cache}/package)

  if(NOT EXISTS ${root}/${marker})
    file(MAKE_DIRECTORY ${cache})
    if(NOT EXISTS ${tarball})
      find_program(NPM_PROGRAM npm REQUIRED)
      message(STATUS "Fetching npm package ${name}@${version}")
      execute_process(
        COMMAND ${NPM_PROGRAM} pack ${name}@${version} --ignore-scripts --silent
        WORKING_DIRECTORY ${cache}
        RESULT_VARIABLE npm_result OUTPUT_QUIET)
      if(NOT npm_result EQUAL 0 OR NOT EXISTS ${tarball})
        message(FATAL_ERROR "npm pack ${name}@${version} failed (${npm_result})")
      endif()
    endif()
    file(SHA512 ${tarball} hash)
    if(NOT hash STREQUAL sha512)
      file(REMOVE ${tarball})
      message(FATAL_ERROR "${name}-${version}.tgz does not match its pinned integrity; removed")
    endif()
    # A half-unpacked tree from an interrupted run is replaced whole.
    file(REMOVE_RECURSE ${root})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tarball}
                    WORKING_DIRECTORY ${cache} RESULT_VARIABLE tar_result)
    if(NOT tar_result EQUAL 0 OR NOT EXISTS ${root}/${marker})
      message(FATAL_ERROR "Unpacking ${tarball} failed")
    endif()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
