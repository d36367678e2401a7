# velmora_library(<folder> [EXCLUDE <regex>] DEPENDS <targets>...)
# Every source folder is one static library, velmora_<folder> (alias
# Velmora::<folder>), built from all .cpp files in it; includes are written
# from the project root ("song/Song.h").
function(velmora_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(velmora_${name} STATIC ${sources})
  add_library(Velmora::${name} ALIAS velmora_${name})
  target_include_directories(velmora_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
