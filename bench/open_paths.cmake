# Opening: OpenPaths of a folder of 1000 songs, time to a built list and to
# the first song started.
add_executable(bench_open_paths ${CMAKE_CURRENT_LIST_DIR}/open_paths.cpp)
target_link_libraries(bench_open_paths PRIVATE Velmora::playlist)
target_compile_definitions(bench_open_paths PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
