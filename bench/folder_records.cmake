# Not a Google Benchmark: the maker of the diff that bench/patch_memory.sh applies.
add_executable(make_folder_record_diff ${CMAKE_CURRENT_LIST_DIR}/FolderRecordDiff.cpp)
zv_target_defaults(make_folder_record_diff)
target_link_libraries(make_folder_record_diff PRIVATE codec common format)
set_target_properties(make_folder_record_diff PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                         ${CMAKE_BINARY_DIR}/bench)
