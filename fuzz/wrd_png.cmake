velmora_add_fuzzer(fuzz_wrd_png ${CMAKE_CURRENT_SOURCE_DIR}/wrd_png.cpp Velmora::dswrd_core)
