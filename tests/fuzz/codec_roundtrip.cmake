zv_add_fuzzer(fuzz_codec_roundtrip SOURCES ${CMAKE_CURRENT_LIST_DIR}/CodecRoundTripFuzz.cpp
              DEPS codec)
