zv_add_bench(bench_crc32 SOURCES ${CMAKE_CURRENT_LIST_DIR}/Crc32Bench.cpp DEPS common)
