zv_add_bench(bench_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/ImageBench.cpp DEPS image)
