zv_add_fuzzer(fuzz_match_pipeline SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatchPipelineFuzz.cpp
              DEPS codec)
