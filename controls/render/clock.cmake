# The clock strip and its auto-play cart, part of the render object library.
target_sources(brenlow_render PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cAutoPlay.h
  ${CMAKE_CURRENT_LIST_DIR}/cAutoPlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uClockStrip.h
  ${CMAKE_CURRENT_LIST_DIR}/uClockStrip.cpp)
target_link_libraries(brenlow_render PUBLIC kz_gadwall kz_general)
