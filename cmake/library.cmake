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

# velmora_plugin(<name> SOURCES <files>... [DEPENDS <targets>...])
# A plugin is a shared library <name>.so (no "lib" prefix) with hidden
# visibility; only functions marked VELMORA_PLUGIN_EXPORT are exported. It is
# built into <build>/lib/velmora and installed to lib/velmora, which is where
# the program and the tools look beside their own folder (<AppDir>/../lib/velmora).
function(velmora_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/velmora)
  install(TARGETS ${name} LIBRARY DESTINATION lib/velmora)
endfunction()
