# The cost of the display's drawing pass while the engine plays a dense song,
# and the CPU use of engine plus display over the run (no audio rendering).
add_executable(display_drawing_pass ${CMAKE_CURRENT_LIST_DIR}/display_drawing_pass.cpp)
target_link_libraries(display_drawing_pass PRIVATE Velmora::display Velmora::playlist Velmora::platform)
