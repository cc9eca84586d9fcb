zv_add_bench(bench_diff SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiffBench.cpp DEPS diff)
