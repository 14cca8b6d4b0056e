# Applied to every target of ours; system headers (Qt) come in through -isystem.
function(sondry_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
