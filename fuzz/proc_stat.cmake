# The CPU meter's reader of /proc/stat. The display library needs Qt, which
# the fuzz build leaves out; the reader itself does not, so it is built here alone.
velmora_add_fuzzer(fuzz_proc_stat ${CMAKE_CURRENT_SOURCE_DIR}/proc_stat.cpp)
target_sources(fuzz_proc_stat PRIVATE ${PROJECT_SOURCE_DIR}/display/CpuLoad.cpp)
target_include_directories(fuzz_proc_stat PRIVATE ${PROJECT_SOURCE_DIR})
