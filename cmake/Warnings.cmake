# Warnings and sanitizers for the project's own code. Everything added after this file
# (the native tree, the engine, the tests) gets them; third-party code added before it
# (GoogleTest for cross builds) and third-party headers included as system headers do not.
option(TEXMINT_WERROR "Treat warnings in the project's code as errors" OFF)
option(TEXMINT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(-Wall -Wextra -Wshadow)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports overlapping copies inside libstdc++'s string concatenation that cannot
    # happen (GCC bug 105329); later versions do not.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
  if(TEXMINT_WERROR)
    add_compile_options(-Werror)
  endif()
endif()

if(TEXMINT_SANITIZE)
  # Asserts stay on in this build (it is where the codecs' preconditions are checked).
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()
