# BRISVANE_SANITIZE: every target, the engine library and the tests included, built with
# AddressSanitizer (with LeakSanitizer, its part on Linux) and UndefinedBehaviorSanitizer, which
# stops at its first finding instead of going on. BRISVANE_FUZZ adds libFuzzer's coverage to the
# same and builds the fuzz targets; it needs clang.
option(BRISVANE_SANITIZE "Build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer" OFF)
option(BRISVANE_FUZZ "Build the libFuzzer targets of tests/fuzz (clang)" OFF)

if(BRISVANE_SANITIZE OR BRISVANE_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "The sanitizer and fuzz builds are for GCC or clang")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # GCC's flow analysis sees the sanitizers' own checks as paths where values stay unset; the
  # ci build keeps the warning, and warnings are errors there, not here.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()

if(BRISVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRISVANE_FUZZ needs clang (libFuzzer); this compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
