velmora_add_fuzzer(fuzz_mag_image ${CMAKE_CURRENT_SOURCE_DIR}/mag_image.cpp Velmora::dswrd_core)
