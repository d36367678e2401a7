velmora_add_fuzzer(fuzz_archive_listing ${CMAKE_CURRENT_SOURCE_DIR}/archive_listing.cpp Velmora::archiver_core)
