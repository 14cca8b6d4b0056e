# One static library per source folder. Sources are picked up from the folder itself, so a
# new file needs no edit here; platform variants (*_linux.cpp, *_win.cpp) only on their platform.
function(sondry_add_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(WIN32)
    list(FILTER _sources EXCLUDE REGEX "_linux\\.cpp$")
  else()
    list(FILTER _sources EXCLUDE REGEX "_win\\.cpp$")
  endif()
  add_library(${target} STATIC ${_sources})
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}"
                                              "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  sondry_set_warnings(${target})
endfunction()
