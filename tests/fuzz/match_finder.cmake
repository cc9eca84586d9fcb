zv_add_fuzzer(fuzz_match_finder
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatchFinderFuzz.cpp
                      ${PROJECT_SOURCE_DIR}/tests/codec/MatchFinderLockstep.cpp
                      ${PROJECT_SOURCE_DIR}/tests/codec/ReferenceMatchFinder.cpp
              DEPS codec)
