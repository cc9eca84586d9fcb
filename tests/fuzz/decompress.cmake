zv_add_fuzzer(fuzz_decompress SOURCES ${CMAKE_CURRENT_LIST_DIR}/DecompressFuzz.cpp DEPS codec)
