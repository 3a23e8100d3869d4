# The dBase reader under the fuzzer: a table and its memo file from one input.
add_fuzz_target(dbf_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dbf.cpp ${CMAKE_CURRENT_SOURCE_DIR}/corpus_dbf educa_dbf)
