# The playback engine knows songs and ports only: it links neither the play
# list nor the WRD window, and none of its files reaches into them or names
# what only they do (taking songs out of archives, converting them, finding
# their documents and scripts).
# cmake -DSOURCE_DIR=<playback folder> "-DLINKS=<its link libraries>" -P engine_stands_alone.cmake
foreach(lib IN LISTS LINKS)
  if(lib MATCHES "playlist|wrd|display|control|app")
    message(FATAL_ERROR "the engine links ${lib}")
  endif()
endforeach()
file(GLOB files ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(failed "")
foreach(f IN LISTS files)
  file(READ ${f} text)
  foreach(word "#include \"playlist/" "#include \"wrd/" "ExtractEntry" "ConvertRecomposer" "ShowDocuments"
               "WrdOpenForSong" "PlayEntry" "PlayListEntry&" "LoadSong(")
    string(FIND "${text}" "${word}" at)
    if(NOT at EQUAL -1)
      list(APPEND failed "${f}: ${word}")
    endif()
  endforeach()
endforeach()
if(failed)
  string(REPLACE ";" "\n" failed "${failed}")
  message(FATAL_ERROR "the engine reaches beyond songs and ports:\n${failed}")
endif()
