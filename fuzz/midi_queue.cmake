velmora_add_fuzzer(fuzz_midi_queue ${CMAKE_CURRENT_SOURCE_DIR}/midi_queue.cpp Velmora::platform)
