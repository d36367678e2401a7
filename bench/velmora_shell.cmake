# Start-up to both windows shown, and a second start's hand-over to the first
# note at the running (or resident) copy: starts the velmora program itself.
add_executable(velmora_shell ${CMAKE_CURRENT_LIST_DIR}/velmora_shell.cpp)
target_link_libraries(velmora_shell PRIVATE Threads::Threads)
