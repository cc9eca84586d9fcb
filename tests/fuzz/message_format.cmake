zv_add_fuzzer(fuzz_message_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/MessageFormatFuzz.cpp
              DEPS shell)
