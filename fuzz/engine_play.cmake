velmora_add_fuzzer(fuzz_engine_play ${CMAKE_CURRENT_SOURCE_DIR}/engine_play.cpp Velmora::playback)
