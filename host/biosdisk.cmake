# The BIOS disk services over disk image files (host build only): the image
# set bookkeeping and the BIOS functions, shared by imgprobe's backend and the
# host library. Included by every folder that needs it; defined once.
include_guard(GLOBAL)
add_library(lorvex_biosdisk STATIC
  ${CMAKE_CURRENT_LIST_DIR}/diskimage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/biosdisk.cpp
)
target_include_directories(lorvex_biosdisk PUBLIC ${PROJECT_SOURCE_DIR})
