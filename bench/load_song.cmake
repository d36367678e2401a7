add_executable(bench_load_song ${CMAKE_CURRENT_SOURCE_DIR}/load_song.cpp)
target_link_libraries(bench_load_song PRIVATE Velmora::song)
