zv_add_fuzzer(fuzz_self_extract SOURCES ${CMAKE_CURRENT_LIST_DIR}/SelfExtractFuzz.cpp DEPS kelpaw)
