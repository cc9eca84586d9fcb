zv_add_fuzzer(fuzz_registry SOURCES ${CMAKE_CURRENT_LIST_DIR}/RegistryFuzz.cpp DEPS platform)
