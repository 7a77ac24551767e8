# libFuzzer targets, a developer tool. With -DSORVIK_FUZZ=ON (clang only) every component
# is built with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's coverage, each
# target declared with sorvik_fuzzer() is built, and a 60 s run of each is a CTest test
# ("<target>_60s"). Runs keep what they find in <build>/fuzz-corpus/<target> and write
# crashing inputs to <build>/fuzz-artifacts/.
option(SORVIK_FUZZ "Build the libFuzzer targets and their 60 s CTest runs (clang only)" OFF)

if(SORVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SORVIK_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16")
  endif()
  add_compile_options(-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=address,undefined)
endif()

# sorvik_fuzzer(<target> LINK <libs...> SEEDS <dirs...>): fuzz/<target>.cpp of the current
# component; seed directories are relative to the component or absolute.
function(sorvik_fuzzer target)
  if(NOT SORVIK_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK;SEEDS" ${ARGN})
  add_executable(${target} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${target}.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_LINK})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${target})
  set(artifacts ${CMAKE_BINARY_DIR}/fuzz-artifacts)
  file(MAKE_DIRECTORY ${corpus} ${artifacts})
  set(seeds)
  foreach(dir ${ARG_SEEDS})
    get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND seeds ${abs})
  endforeach()
  add_test(NAME ${target}_60s
           COMMAND ${target} -max_total_time=60 -timeout=10 -rss_limit_mb=4096 -artifact_prefix=${artifacts}/${target}-
                   ${corpus} ${seeds})
endfunction()
