# Toolchain for the PC (real-mode) build: the host's g++ in -m16 mode, which
# emits 32-bit code with operand and address prefixes that runs in real mode on
# a 386 or later. Programs are linked with cmake/pc.ld into flat program files
# (see cmake/LorvexPC.cmake).
#
# Used by the host build through ExternalProject (build/pc); by hand:
#   cmake -S . -B build/pc -DCMAKE_TOOLCHAIN_FILE=cmake/pc-toolchain.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

find_program(LORVEX_PC_CXX NAMES g++ REQUIRED)
find_program(LORVEX_PC_CC NAMES gcc REQUIRED)
set(CMAKE_CXX_COMPILER ${LORVEX_PC_CXX})
set(CMAKE_C_COMPILER ${LORVEX_PC_CC})

# Probe builds compile only: nothing links without our start-up and script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(LORVEX_PC ON CACHE BOOL "Configured as the PC (real-mode) build" FORCE)

# -Oz keeps the code segment small; -fomit-frame-pointer drops each function's
# frame set-up and frees EBP for values (the -m16 code pays prefix bytes for
# every register it spills). -g stays in the ELF files only (handy with a
# debugger attached to qemu) and never reaches the program files.
# -mregparm=3 -mrtd pass the first three arguments in registers and let the
# callee pop the others (assembly routines opt out with LORVEX_ASMCALL, see
# types.h); -mpreferred-stack-boundary=2 keeps the stack 4-byte aligned
# instead of 16, so frames need no padding. Together they take about a tenth
# off every program's code.
set(_lorvex_pc_flags
  "-m16 -march=i386 -Oz -fomit-frame-pointer -g -ffreestanding -fno-exceptions -fno-rtti"
  "-mregparm=3 -mrtd -mpreferred-stack-boundary=2"
  "-fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-pic"
  "-fno-stack-protector -nostdlib -ffunction-sections -fdata-sections")
string(JOIN " " _lorvex_pc_flags ${_lorvex_pc_flags})
set(CMAKE_CXX_FLAGS_INIT "${_lorvex_pc_flags}")
set(CMAKE_C_FLAGS_INIT "${_lorvex_pc_flags}")
# Every build type keeps -Oz: the cache entries set here stand in for the
# compiler's defaults (which would append their own -O level after ours).
foreach(config DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  set(_lorvex_level "-Oz -DNDEBUG")
  if(config STREQUAL "DEBUG")
    set(_lorvex_level "-Oz")
  endif()
  set(CMAKE_CXX_FLAGS_${config} "${_lorvex_level}" CACHE STRING "")
  set(CMAKE_C_FLAGS_${config} "${_lorvex_level}" CACHE STRING "")
endforeach()

# Programs are linked by cmake/LorvexPC.cmake (lorvex_pc_program).
