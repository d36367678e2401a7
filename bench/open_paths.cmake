# Opening and playing from archives: OpenPaths of a folder of 1000 songs and
# of an LZH archive of 500 members (time to a built list), and a play request
# of an archive entry (extraction with companions) to its first note against
# the same song as a plain file.
add_executable(bench_open_paths ${CMAKE_CURRENT_LIST_DIR}/open_paths.cpp)
target_link_libraries(bench_open_paths PRIVATE Velmora::playlist)
target_compile_definitions(bench_open_paths PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The archives are written and read through the plugins, as the program does.
add_dependencies(bench_open_paths unlha32 unzip32)
