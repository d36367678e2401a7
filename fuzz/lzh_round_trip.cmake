velmora_add_fuzzer(fuzz_lzh_round_trip ${CMAKE_CURRENT_SOURCE_DIR}/lzh_round_trip.cpp Velmora::archiver_core)
