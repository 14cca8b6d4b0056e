# The source revision the program reports in its About box: the git commit of the build, or 40
# zeros outside git. Worked out at every build, not only at configure time, so a commit made
# after configuring is reported correctly; the header is rewritten only when it changes.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(
    COMMAND git rev-parse HEAD
    WORKING_DIRECTORY "${SOURCE_DIR}"
    OUTPUT_VARIABLE SONDRY_REVISION
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 OR NOT SONDRY_REVISION MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
    set(SONDRY_REVISION "0000000000000000000000000000000000000000")
  endif()
  configure_file("${CMAKE_CURRENT_LIST_DIR}/buildinfo.h.in" "${OUTPUT}" @ONLY)
  # buildinfo.h includes the version header; a tree without CMake (the Windows check) needs it too.
  get_filename_component(_dir "${OUTPUT}" DIRECTORY)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/version.h.in" "${_dir}/sondry_version.h" @ONLY)
  return()
endif()

# The version is known at configure time; a header of its own keeps a new commit from rebuilding
# every file that shows the version.
configure_file("${CMAKE_CURRENT_LIST_DIR}/version.h.in" "${CMAKE_BINARY_DIR}/generated/sondry_version.h"
               @ONLY)

set(SONDRY_BUILDINFO_HEADER "${CMAKE_BINARY_DIR}/generated/buildinfo.h")
add_custom_target(buildinfo
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${SONDRY_BUILDINFO_HEADER}
          -DPROJECT_VERSION=${PROJECT_VERSION} -P "${CMAKE_CURRENT_LIST_FILE}"
  BYPRODUCTS "${SONDRY_BUILDINFO_HEADER}"
  COMMENT "Checking the source revision"
  VERBATIM)
