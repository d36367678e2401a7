# The arrangement file reader. The control library needs Qt Widgets, which the
# fuzz build leaves out; the reader does not, so it is built here alone.
velmora_add_fuzzer(fuzz_arrangement ${CMAKE_CURRENT_SOURCE_DIR}/arrangement.cpp Velmora::platform)
target_sources(fuzz_arrangement PRIVATE ${PROJECT_SOURCE_DIR}/control/ArrangementFile.cpp
                                        ${PROJECT_SOURCE_DIR}/control/LeadingNumber.cpp)
target_include_directories(fuzz_arrangement PRIVATE ${PROJECT_SOURCE_DIR})
