zv_add_fuzzer(fuzz_diff_search
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/DiffSearchFuzz.cpp
                      ${PROJECT_SOURCE_DIR}/tests/diff/PlainBlockSearch.cpp
              DEPS diff)
