# The build identifier: 40 hexadecimal digits fixed when the build is configured, so that every
# build has one (crash reports are refused without it). From a git checkout of the sources it is
# the commit; anywhere else (a source archive, an exported tree, even one unpacked inside some
# other checkout) it is a SHA-1 over the source tree's files: their paths and contents, without
# git's folder and without build folders.
#
#   vantorel_build_revision(<revision variable> <kind variable> <source folder> [<binary folder>])
#     sets the revision and its kind, "commit" or "tree".
#
# As a script it prints "<revision> <kind>" for a source folder:
#   cmake -DSOURCE_DIR=<folder> [-DBINARY_DIR=<folder>] -P cmake/BuildRevision.cmake

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.16)
endif()

function(vantorel_build_revision revision_var kind_var source)
  set(binary "${ARGV3}")
  get_filename_component(source "${source}" REALPATH)

  find_program(GIT_EXECUTABLE NAMES git)
  if(GIT_EXECUTABLE)
    # Only a checkout whose top is this folder: sources unpacked inside another repository are
    # not that repository's commit.
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
                    WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE top RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND top)
      get_filename_component(top "${top}" REALPATH)
    endif()
    if(NOT failed AND top STREQUAL source)
      execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --verify HEAD
                      WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE commit RESULT_VARIABLE failed
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT failed AND commit MATCHES "^[0-9a-f]+$")
        string(LENGTH "${commit}" length)
        if(length EQUAL 40)
          set(${revision_var} "${commit}" PARENT_SCOPE)
          set(${kind_var} commit PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endif()

  # Folders left out: git's own, and every build folder in the tree (the one being configured
  # and any other that holds a CMake cache).
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
  set(builds ${files})
  list(FILTER builds INCLUDE REGEX "/CMakeCache\\.txt$")
  list(TRANSFORM builds REPLACE "/CMakeCache\\.txt$" "")
  if(binary)
    get_filename_component(binary "${binary}" REALPATH)
    file(RELATIVE_PATH inside "${source}" "${binary}")
    if(inside AND NOT inside MATCHES "^\\.\\./")
      list(APPEND builds "${inside}")
    endif()
  endif()
  list(FILTER files EXCLUDE REGEX "^\\.git(/|$)")
  foreach(folder IN LISTS builds)
    string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" folder "${folder}")
    list(FILTER files EXCLUDE REGEX "^${folder}/")
  endforeach()
  list(SORT files)
  set(manifest "")
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${source}/${file}")
      # The link itself, wherever it points (perhaps nowhere).
      file(READ_SYMLINK "${source}/${file}" target)
      string(SHA1 digest "${target}")
      set(digest "link ${digest}")
    else()
      file(SHA1 "${source}/${file}" digest)
    endif()
    string(APPEND manifest "${digest} ${file}\n")
  endforeach()
  string(SHA1 tree "${manifest}")
  set(${revision_var} "${tree}" PARENT_SCOPE)
  set(${kind_var} tree PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT SOURCE_DIR)
    message(FATAL_ERROR "Usage: cmake -DSOURCE_DIR=<folder> [-DBINARY_DIR=<folder>] -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  vantorel_build_revision(revision kind "${SOURCE_DIR}" "${BINARY_DIR}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${revision} ${kind}")
endif()
