# Shared build helpers: sanitizers, tests, benchmarks and fuzz targets.

set(KVD_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
option(KVD_FUZZ "Build fuzz targets with libFuzzer (needs clang)" OFF)
set(KVD_TEST_LABEL "" CACHE STRING
    "When set, only test binaries carrying this label are part of the default build")

macro(kvd_apply_sanitizers)
  if(KVD_SANITIZE)
    # -O1 and line tables only: instrumented code at -O2 with full debug
    # information compiles up to three times slower, and the sanitizers'
    # reports need no more than file and line.
    add_compile_options(-O1 -g1 -fsanitize=${KVD_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KVD_SANITIZE})
  endif()
  if(KVD_FUZZ)
    # Every library of the fuzz tree carries libFuzzer's coverage counters,
    # so that the fuzzer sees the parsers it drives and not only the targets'
    # own files; only the targets link libFuzzer itself (kvd_add_fuzz).
    add_compile_options(-fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=fuzzer-no-link)
  endif()
endmacro()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
function(kvd_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kvd_add_test(name SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s])
# One GoogleTest binary; each test case becomes a CTest test (time limit 300 s
# unless TIMEOUT says). Tests without the x11 label run with the headless ui
# back end. KVD_TEST_OUTPUT names build/test-output, where tests keep what a
# person may want to look at afterwards (screenshots).
function(kvd_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(KVD_FUZZ)
    return()  # the fuzz build holds fuzz targets only
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kvd_test_support GTest::gmock GTest::gtest_main)
  # A tree that runs one label only (the ThreadSanitizer tree) leaves the
  # other test binaries out of its default build; ctest lists their tests
  # as not built, without a label, so a run by label passes them over.
  set(skipped FALSE)
  if(KVD_TEST_LABEL AND NOT KVD_TEST_LABEL IN_LIST T_LABELS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    set(skipped TRUE)
  endif()
  # KVD_TEST_CACHE: where the binary keeps fixtures it makes once for all of
  # its test processes (tests/support/media_fixture.h); KVD_TEST_OUTPUT:
  # where tests leave pictures and files worth keeping (screenshots).
  set(env ${T_ENVIRONMENT} "KVD_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data" "KVD_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
      "KVD_TEST_CACHE=${CMAKE_CURRENT_BINARY_DIR}/${name}-cache" "KVD_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output")
  if(NOT "x11" IN_LIST T_LABELS)
    list(APPEND env "KVD_UI=headless")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # gtest_discover_tests cannot carry a list of variables through its
  # PROPERTIES, so the environment is set by running each test through env.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${env}")
  # gtest_discover_tests hands a list-valued property to the tests word by
  # word, which keeps one label only: the first goes with the other
  # properties, and more labels are set once the tests are known, from the
  # list of their names (<name>_TESTS) that its include file leaves behind.
  # That list leaves out names with square brackets, which keep the first
  # label alone.
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(GET T_LABELS 0 first_label)
    list(APPEND props LABELS ${first_label})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${props})
  list(LENGTH T_LABELS label_count)
  if(label_count GREATER 1 AND NOT skipped)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels_file} "set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${T_LABELS}\")\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  endif()
endfunction()

# kvd_add_bench(name SOURCES ... LIBS ...): a Google Benchmark program in build/bin.
function(kvd_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(KVD_FUZZ OR KVD_SANITIZE)
    return()  # benchmarks mean nothing under instrumentation
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()

# kvd_add_fuzz(name SOURCES ... LIBS ... CORPUS dir [INPUT_TIMEOUT s])
# With KVD_FUZZ (clang) this is a libFuzzer target run for a short while as a
# CTest test labelled fuzz (an input running longer than INPUT_TIMEOUT
# seconds counts as a hang); otherwise the same entry point is built with a
# replay driver that feeds it every file of the corpus, as a regression test.
function(kvd_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS;INPUT_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(KVD_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work})
    set(limits -max_total_time=20 -rss_limit_mb=4096)
    if(F_INPUT_TIMEOUT)
      list(APPEND limits -timeout=${F_INPUT_TIMEOUT})
    endif()
    add_test(NAME ${name}
      COMMAND ${name} ${limits} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-crash- ${work} ${F_CORPUS})
    set_tests_properties(${name} PROPERTIES LABELS fuzz ENVIRONMENT KVD_UI=headless TIMEOUT 120)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT KVD_UI=headless)
  endif()
endfunction()

# kvd_add_version_block(target [FILE_VERSION text] [LANGUAGE digits])
# Gives a program its version block (platform/version/version_block.h) in
# the ELF section ".kvd_version": one string table, of language 080403A8
# unless LANGUAGE names another, holding FileVersion (the project's version
# unless FILE_VERSION gives the text). Sibling programs compare these texts.
function(kvd_add_version_block target)
  cmake_parse_arguments(V "" "FILE_VERSION;LANGUAGE" "" ${ARGN})
  if(NOT DEFINED V_FILE_VERSION)
    set(V_FILE_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT V_LANGUAGE)
    set(V_LANGUAGE 080403A8)
  endif()
  string(REPLACE "\\" "\\\\" KVD_VERSION_TEXT "${V_FILE_VERSION}")
  string(REPLACE "\"" "\\\"" KVD_VERSION_TEXT "${KVD_VERSION_TEXT}")
  set(KVD_VERSION_LANGUAGE "${V_LANGUAGE}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
  file(CONFIGURE OUTPUT ${source}
    CONTENT "#include \"platform/version/version_section.h\"\n\nKVD_VERSION_BLOCK(\"@KVD_VERSION_LANGUAGE@\", \"@KVD_VERSION_TEXT@\");\n"
    @ONLY)
  target_sources(${target} PRIVATE ${source})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()
