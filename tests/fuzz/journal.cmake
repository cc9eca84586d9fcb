zv_add_fuzzer(fuzz_journal SOURCES ${CMAKE_CURRENT_LIST_DIR}/JournalFuzz.cpp
              ${CMAKE_CURRENT_LIST_DIR}/../support/TreeSnapshot.cpp DEPS patch)
