# Registers a GoogleTest binary with CTest one test suite at a time: each suite runs in one process,
# so a run starts a few hundred processes rather than one per test, and with the sanitizers a start
# costs about as much as a small test. Each suite writes its cases to an XML report under
# build/<preset>/test-cases, which ./test counts, so the count stays one per case.
#
# velk_test_suites(<target> ENVIRONMENT <VAR=value...>)
function(velk_test_suites target)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(reports "${CMAKE_BINARY_DIR}/test-cases/${target}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DEXE=$<TARGET_FILE:${target}>" "-DOUT=${listed}" "-DREPORTS=${reports}"
            "-DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}" "-DENVIRONMENT=${ARG_ENVIRONMENT}"
            -P "${PROJECT_SOURCE_DIR}/cmake/velk_list_suites.cmake"
    BYPRODUCTS "${listed}"
    VERBATIM)
  # Until the binary is built there is no list: CTest then shows one test that says so.
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [=[${listed}]=])\n  include([=[${listed}]=])\nelse()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
