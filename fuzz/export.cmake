# The whole export under the fuzzer: one of the six tables is the input.
add_fuzz_target(export_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_export.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/corpus_export educa_export)
target_compile_definitions(export_fuzz_replay PRIVATE SCHOOL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/school")
if(TARGET export_fuzz)
  target_compile_definitions(export_fuzz PRIVATE SCHOOL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/school")
endif()
