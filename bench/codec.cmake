zv_add_bench(bench_codec SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodecBench.cpp DEPS codec)
