# A second start's hand-over to the instance socket, from connect to answer,
# with no other connection, with 1000 idle connections open, and while a
# flood of idle connections goes on; and of a frame at the size cap.
add_executable(bench_hand_over_flood ${CMAKE_CURRENT_LIST_DIR}/hand_over_flood.cpp)
target_link_libraries(bench_hand_over_flood PRIVATE Velmora::app Threads::Threads)
