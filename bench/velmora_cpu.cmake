# The whole program's CPU use while it plays a song to the recorder (no audio
# rendering): starts the velmora program and reads its CPU time from /proc.
add_executable(velmora_cpu ${CMAKE_CURRENT_LIST_DIR}/velmora_cpu.cpp)
