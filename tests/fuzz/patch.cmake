zv_add_fuzzer(fuzz_patch SOURCES ${CMAKE_CURRENT_LIST_DIR}/PatchFuzz.cpp
              ${CMAKE_CURRENT_LIST_DIR}/../support/DiffBody.cpp
              ${CMAKE_CURRENT_LIST_DIR}/../support/TreeSnapshot.cpp DEPS patch)
