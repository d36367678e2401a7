velmora_add_fuzzer(fuzz_rcpcv ${CMAKE_CURRENT_SOURCE_DIR}/rcpcv.cpp Velmora::rcpcv_core Velmora::song)
