velmora_add_fuzzer(fuzz_mimpi_script ${CMAKE_CURRENT_SOURCE_DIR}/mimpi_script.cpp Velmora::dswrd_core)
