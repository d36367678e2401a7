# The MLT list file reader and the document reader of the play list.
velmora_add_fuzzer(fuzz_list_file ${CMAKE_CURRENT_SOURCE_DIR}/list_file.cpp Velmora::playlist)
