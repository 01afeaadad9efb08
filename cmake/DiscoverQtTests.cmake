# Run after a QtTest program is built: lists its test functions
# (`PROGRAM -functions`) and writes one ctest entry per function into
# OUTPUT, so that each runs and fails on its own.
#   cmake -DPROGRAM=... -DNAME=... -DOUTPUT=... -DTIMEOUT=... -P DiscoverQtTests.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PROGRAM} -functions
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*\\(\\)" functions "${listing}")
# A program of several test classes runs a name they share in each of them.
list(REMOVE_DUPLICATES functions)
if(NOT functions)
  message(FATAL_ERROR "${PROGRAM} -functions listed no test functions (status ${status}):\n${listing}${errors}")
endif()
set(script "# Written by DiscoverQtTests.cmake from ${PROGRAM} -functions.\n")
foreach(function IN LISTS functions)
  string(REPLACE "()" "" function "${function}")
  string(APPEND script
    "add_test([=[${NAME}.${function}]=] [=[${PROGRAM}]=] [=[${function}]=])\n"
    "set_tests_properties([=[${NAME}.${function}]=] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE ${OUTPUT} "${script}")
