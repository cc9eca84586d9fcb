zv_add_fuzzer(fuzz_match_pipeline
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/MatchPipelineFuzz.cpp
                      ${PROJECT_SOURCE_DIR}/tests/codec/PipelineCheck.cpp
              DEPS codec)
