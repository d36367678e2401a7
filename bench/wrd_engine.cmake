# The WRD engine through dswrd.so: CPU of a busy script at 20 updates a
# second, and a seek to the middle of a long script.
add_executable(bench_wrd_engine ${CMAKE_CURRENT_LIST_DIR}/wrd_engine.cpp)
target_link_libraries(bench_wrd_engine PRIVATE Velmora::wrd PNG::PNG)
add_dependencies(bench_wrd_engine dswrd)
