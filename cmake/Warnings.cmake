# parking_warnings(target): the project's warning set on one target.
function(parking_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  # clang (the web build's) has no local-only form of -Wshadow; g++ checks it for both builds.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  # EM_ASM's JavaScript names its arguments $0, $1, ...; clang 14 wants the coroutine names in
  # std, which its libc++ does not have yet (engine/core/Coroutine.h).
  if(EMSCRIPTEN)
    target_compile_options(${target} PRIVATE -Wno-dollar-in-identifier-extension -Wno-deprecated-experimental-coroutine)
  endif()
  if(PARKING_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
