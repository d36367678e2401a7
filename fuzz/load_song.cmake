velmora_add_fuzzer(fuzz_load_song ${CMAKE_CURRENT_SOURCE_DIR}/load_song.cpp Velmora::song)
