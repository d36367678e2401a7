# A song from a ZIP with 5000 pictures of 1 MiB: what a play writes into the
# work folder, and what is left after the next song and after the end.
add_executable(bench_companion_flood ${CMAKE_CURRENT_LIST_DIR}/companion_flood.cpp)
target_link_libraries(bench_companion_flood PRIVATE Velmora::playlist PkgConfig::LibArchive)
target_compile_definitions(bench_companion_flood PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_companion_flood unzip32)
