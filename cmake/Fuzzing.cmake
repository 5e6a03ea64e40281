# Instrumentation of a fuzzing build: our own code (every target added after this point) gets
# coverage for libFuzzer plus AddressSanitizer and UndefinedBehaviorSanitizer. Qt, libcurl and
# the other system libraries stay as Debian built them.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "PELLUCOR_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
