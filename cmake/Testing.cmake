# ri_add_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; every TEST in it becomes its own CTest case, so ctest -j
# runs them side by side.
function(ri_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Plain names: some parameters hold pointers, which would make names differ run to run.
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# ri_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(ri_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endfunction()

# ri_add_fuzz(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir>)
# In the fuzz build (RI_FUZZ, clang) the target is a libFuzzer binary, and the libraries it
# links are instrumented like its own files; in every build a replay driver runs the seed
# corpus as a CTest case, so the targets stay compiled and their seeds keep passing.
function(ri_add_fuzz name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name}_replay ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  if(F_CORPUS)
    add_test(NAME fuzz.${name} COMMAND ${name}_replay ${F_CORPUS})
  endif()
  if(RI_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
include(GoogleTest)
