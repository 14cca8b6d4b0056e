# The source revision the program reports in its About box: the git commit, or 40 zeros.
execute_process(
  COMMAND git rev-parse HEAD
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
  OUTPUT_VARIABLE SONDRY_REVISION
  OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_QUIET
  RESULT_VARIABLE _sondry_rev_result)
if(NOT _sondry_rev_result EQUAL 0 OR NOT SONDRY_REVISION MATCHES "^[0-9a-f]+$")
  set(SONDRY_REVISION "0000000000000000000000000000000000000000")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/buildinfo.h.in" "${CMAKE_BINARY_DIR}/generated/buildinfo.h" @ONLY)
