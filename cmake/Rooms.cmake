# A room is an object library whose include path holds its own folder and
# nothing else: the folder is reached through a link in the build tree, so
# `#include "kit/..."` resolves only in rooms that link `kit`. An include
# that runs the wrong way fails to build.
#
#   vl_room(<target> <folder> [SOURCES ...] [USES <room or library> ...])
#
# Objects go only into the programs and the shared host that link a room
# directly; rooms that use one another see each other's headers alone.
function(vl_room target folder)
  cmake_parse_arguments(ROOM "" "" "SOURCES;USES" ${ARGN})
  if(NOT ROOM_SOURCES)
    file(GLOB ROOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  add_library(${target} OBJECT ${ROOM_SOURCES})
  set(include_root ${CMAKE_BINARY_DIR}/rooms/${target})
  get_filename_component(link_parent ${include_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${include_root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${include_root})
  if(ROOM_USES)
    target_link_libraries(${target} PUBLIC ${ROOM_USES})
  endif()
endfunction()
