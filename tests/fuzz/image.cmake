zv_add_fuzzer(fuzz_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageFuzz.cpp DEPS image)
