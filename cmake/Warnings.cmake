# parking_warnings(target): the project's warning set on one target.
function(parking_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers)
  if(PARKING_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
