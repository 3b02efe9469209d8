# Fails unless PROGRAM loads its FreeImage from EXPECTED (the dynamic loader's own answer, which
# it gives without running the program), as the user running it and, run by root, as "nobody" too,
# for whom folders closed to others would make the loader take Debian's library instead.
# Usage: cmake -DPROGRAM=<program> -DEXPECTED=<libfreeimage.so.3> -P loaded_freeimage.cmake
file(REAL_PATH "${EXPECTED}" expected)

function(check_loaded_freeimage who)
  execute_process(COMMAND ${ARGN} env LD_TRACE_LOADED_OBJECTS=1 "${PROGRAM}"
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${who}: the loader could not list ${PROGRAM}: ${errors}")
  endif()
  if(NOT listing MATCHES "libfreeimage\\.so\\.3 => ([^ \n]+)")
    message(FATAL_ERROR "${who}: ${PROGRAM} loads no libfreeimage.so.3:\n${listing}")
  endif()
  file(REAL_PATH "${CMAKE_MATCH_1}" loaded)
  if(NOT loaded STREQUAL expected)
    message(FATAL_ERROR "${who}: ${PROGRAM} loads ${loaded}, not the sanitized ${expected}")
  endif()
  message(STATUS "${who}: ${PROGRAM} loads ${loaded}")
endfunction()

check_loaded_freeimage("this user")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(setpriv setpriv)
execute_process(COMMAND id -g nobody OUTPUT_VARIABLE nobody_group OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE no_nobody ERROR_QUIET)
if(uid STREQUAL "0" AND setpriv AND no_nobody EQUAL 0)
  set(as_nobody "${setpriv}" --reuid=nobody --regid=${nobody_group} --clear-groups --)
  # A build in a folder closed to others (a home of mode 700, a mktemp folder) is one that nobody
  # can run at all, so no library of it is loaded as nobody either.
  execute_process(COMMAND ${as_nobody} test -x "${PROGRAM}" RESULT_VARIABLE unreachable)
  if(unreachable EQUAL 0)
    check_loaded_freeimage("nobody" ${as_nobody})
  else()
    message(STATUS "nobody: can't reach ${PROGRAM} (a folder above it is closed to others), so never runs it")
  endif()
endif()
