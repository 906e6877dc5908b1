# A room is an object library whose include path holds its own folder and
# nothing else: the folder is reached through a link in the build tree, so
# `#include "kit/..."` resolves only in rooms that link `kit`. An include
# that runs the wrong way fails to build.
#
#   vl_room(<target> <folder> [SOURCES ...] [USES <room or library> ...])
#
# Objects go only into the programs and the shared host that link a room
# directly; rooms that use one another see each other's headers alone.
#
# Every header of the room is also compiled alone, in a source that includes
# only it, with the room's include path and definitions (`<target>_headers`,
# built but linked into nothing): a header that no source of its room
# includes is held to the room's include path too, and one that leans on
# what its includer happened to include first fails here.
function(vl_room target folder)
  cmake_parse_arguments(ROOM "" "" "SOURCES;USES" ${ARGN})
  if(NOT ROOM_SOURCES)
    file(GLOB ROOM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  set(header_sources)
  foreach(header ${headers})
    get_filename_component(name ${header} NAME_WE)
    set(alone ${CMAKE_BINARY_DIR}/rooms/${target}-alone/${name}.cpp)
    file(CONFIGURE OUTPUT ${alone} CONTENT "#include \"${header}\"\n")
    list(APPEND header_sources ${alone})
  endforeach()
  add_library(${target} OBJECT ${ROOM_SOURCES})
  set(include_root ${CMAKE_BINARY_DIR}/rooms/${target})
  get_filename_component(link_parent ${include_root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${include_root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${include_root})
  if(ROOM_USES)
    target_link_libraries(${target} PUBLIC ${ROOM_USES})
  endif()
  if(header_sources)
    add_library(${target}_headers OBJECT ${header_sources})
    target_link_libraries(${target}_headers PRIVATE ${target})
    target_compile_definitions(${target}_headers PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  endif()
endfunction()
