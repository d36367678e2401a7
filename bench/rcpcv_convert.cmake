# Recomposer conversion time of the samples and a large generated song,
# side by side with TiMidity++ where it is installed.
add_executable(bench_rcpcv_convert ${CMAKE_CURRENT_LIST_DIR}/rcpcv_convert.cpp)
target_link_libraries(bench_rcpcv_convert PRIVATE Velmora::rcpcv_core)
target_compile_definitions(bench_rcpcv_convert PRIVATE VELMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(bench_rcpcv_convert velmora-rcp2mid)
