# The time sources and the built-in synthesizer: timer lateness, SoundFont
# load, queue cost, offline render speed.
add_executable(bench_timer ${CMAKE_CURRENT_LIST_DIR}/timer.cpp)
target_link_libraries(bench_timer PRIVATE Velmora::platform)
