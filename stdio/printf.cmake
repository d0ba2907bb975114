# Formatted output, part of the runtime library (the engine in this folder is
# lorvex_fat, set up in CMakeLists.txt here).
target_sources(lorvex PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/snprintf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pInsCR.cpp)
