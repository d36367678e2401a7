velmora_add_fuzzer(fuzz_sherry_script ${CMAKE_CURRENT_SOURCE_DIR}/sherry_script.cpp Velmora::dswrd_core)
