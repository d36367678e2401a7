# The LZH writer's size and speed against `lha a`.
add_executable(bench_lzh_writer ${CMAKE_CURRENT_LIST_DIR}/lzh_writer.cpp)
target_link_libraries(bench_lzh_writer PRIVATE Velmora::playlist Velmora::archiver_core)
# The save of a list goes through the real plugin.
add_dependencies(bench_lzh_writer unlha32)
