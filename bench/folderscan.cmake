zv_add_bench(bench_folderscan SOURCES ${CMAKE_CURRENT_LIST_DIR}/FolderScanBench.cpp DEPS common)
