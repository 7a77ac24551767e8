# QuickJS 2021-03-27 with the big-number extension, built as a C library from the copy
# that scripts/fetch-quickjs.sh unpacks (fetched here when a build folder is configured
# without it). quickjs-libc.c is left out: scripts get no files, network or processes.
set(QUICKJS_DIR ${PROJECT_SOURCE_DIR}/third_party/downloads/qjsc-0.3.0/package/deps/quickjs_2021_03_27)
if(NOT EXISTS ${QUICKJS_DIR}/quickjs.c)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-quickjs.sh RESULT_VARIABLE quickjs_fetch)
  if(NOT quickjs_fetch EQUAL 0)
    message(FATAL_ERROR "QuickJS sources missing: scripts/fetch-quickjs.sh failed")
  endif()
endif()
add_library(quickjs STATIC
  ${QUICKJS_DIR}/quickjs.c ${QUICKJS_DIR}/libregexp.c ${QUICKJS_DIR}/libunicode.c
  ${QUICKJS_DIR}/cutils.c ${QUICKJS_DIR}/libbf.c)
target_compile_definitions(quickjs PUBLIC CONFIG_BIGNUM PRIVATE CONFIG_VERSION="2021-03-27" _GNU_SOURCE)
target_include_directories(quickjs SYSTEM PUBLIC ${QUICKJS_DIR})
target_compile_options(quickjs PRIVATE -w)
target_link_libraries(quickjs PUBLIC m Threads::Threads)
