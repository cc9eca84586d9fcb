zv_add_fuzzer(fuzz_patch SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatchFuzz.cpp DEPS patch)
