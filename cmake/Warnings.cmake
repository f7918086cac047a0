# Project-wide warning set; warnings are errors unless ORV_WERROR is off.
function(orv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual
                         -Wimplicit-fallthrough)
  # Clang (the fuzz build) has no form of -Wshadow limited to locals.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
  if(ORV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC's flow analysis reports uninitialised reads inside the standard library (std::regex,
  # std::function) once sanitizer instrumentation is in; those are false positives.
  if(ORV_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
