# qz_library(<name> <deps...>): the static library of the calling folder, from
# its own sources and headers (headers listed so moc sees every Q_OBJECT).
# Its folder reaches only itself and the targets that link it, and it links
# only the layers below it that it names: an include against the direction
# does not build.
function(qz_library name)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
