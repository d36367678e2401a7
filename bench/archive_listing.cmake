# Listing an LZH archive of 500 songs and extracting one, through the real plugin.
add_executable(bench_archive_listing ${CMAKE_CURRENT_LIST_DIR}/archive_listing.cpp)
target_link_libraries(bench_archive_listing PRIVATE Velmora::playlist Velmora::archiver_core)
add_dependencies(bench_archive_listing unlha32 unzip32)
