# Run after a test binary is linked: lists its suites and writes the CTest file that adds one test
# per suite (see velk_test_suites.cmake). Arguments: EXE, OUT, REPORTS, WORKDIR, ENVIRONMENT.
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed: ${listed}")
endif()

get_filename_component(binary "${EXE}" NAME)
string(REPLACE "\n" ";" lines "${listing}")
set(script "# Written by cmake/velk_list_suites.cmake after ${binary} was linked.\n")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its dot, before any "# TypeParam" note.
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(REPLACE "/" "-" report "${suite}")
    string(APPEND script
      "add_test([=[${binary}.${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=]"
      " [=[--gtest_output=xml:${REPORTS}/${report}.xml]=])\n"
      "set_tests_properties([=[${binary}.${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=]"
      " ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")
