# The WRD window's full-screen presentation cost per frame at 1920 x 1080.
add_executable(display_wrd_fullscreen ${CMAKE_CURRENT_LIST_DIR}/display_wrd_fullscreen.cpp)
target_link_libraries(display_wrd_fullscreen PRIVATE Velmora::wrd_window)
