# Helpers of the PC build: assembling with nasm, linking flat program files.
# Included by the top-level CMakeLists.txt when LORVEX_PC is set.

find_program(LORVEX_NASM nasm REQUIRED)
find_program(LORVEX_OBJCOPY NAMES objcopy REQUIRED)
find_program(LORVEX_NM NAMES nm REQUIRED)

set(LORVEX_PC_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/pc.ld)

# $<LINK_GROUP:RESCAN,...> for our bare-metal target: ld's archive group.
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN "LINKER:--start-group" "LINKER:--end-group")
set(CMAKE_CXX_LINK_GROUP_USING_RESCAN_SUPPORTED TRUE)

# lorvex_nasm(<out-var> <source> FORMAT <bin|elf32> [OUTPUT <file>])
# Assembles <source> (relative to the current source folder) with the
# repository root on the include path; stores the output path in <out-var>.
function(lorvex_nasm out_var source)
  cmake_parse_arguments(arg "" "FORMAT;OUTPUT" "" ${ARGN})
  get_filename_component(src ${source} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  if(NOT arg_OUTPUT)
    if(arg_FORMAT STREQUAL "bin")
      set(arg_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${stem}.bin)
    else()
      set(arg_OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${stem}.o)
    endif()
  endif()
  set(debug "")
  set(werror "")
  if(LORVEX_WERROR)
    set(werror -w+error)
  endif()
  if(arg_FORMAT STREQUAL "elf32")
    set(debug -g -F dwarf)
  endif()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${LORVEX_NASM} -f ${arg_FORMAT} ${debug} -w+all ${werror} -I${CMAKE_SOURCE_DIR}/
            -MD ${arg_OUTPUT}.d -o ${arg_OUTPUT} ${src}
    DEPENDS ${src}
    DEPFILE ${arg_OUTPUT}.d
    COMMENT "Assembling ${source}"
    VERBATIM)
  set(${out_var} ${arg_OUTPUT} PARENT_SCOPE)
endfunction()

# lorvex_flat_binary(<elf-target> <file>)
# After <elf-target> links, copies its loadable sections into the flat program
# file <file> (in the target's binary folder) and writes <file>.size, a line
# with the file, code and static data sizes.
function(lorvex_flat_binary target file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${file})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${LORVEX_OBJCOPY} -O binary $<TARGET_FILE:${target}> ${out}
    COMMAND ${CMAKE_COMMAND} -DNM=${LORVEX_NM} -DELF=$<TARGET_FILE:${target}> -DOUT=${out}
            -P ${CMAKE_SOURCE_DIR}/cmake/pc-size.cmake
    COMMENT "Writing ${file}"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${out} ${out}.size)
endfunction()

# lorvex_pc_program(<name> FILE <NAME.COM> SOURCES <src>...
#                   [LIBRARIES <lib>...] [STARTUP <lib>] [STANDALONE])
# A PC program: the start-up (lorvex_startup unless STARTUP names another
# library that defines _start in section .text.entry), the program's sources,
# the libraries (lorvex brings the PC platform layer) and the compiler's
# memory functions, linked with our script. STANDALONE links only the
# start-up and LIBRARIES, nothing of lorvex (the DOS tools bring their own).
# The ELF is <name>.elf (with a map file beside it), the program file
# <NAME.COM>.
function(lorvex_pc_program name)
  cmake_parse_arguments(arg "STANDALONE" "FILE;STARTUP" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT arg_STARTUP)
    set(arg_STARTUP lorvex_startup)
  endif()
  add_executable(${name} ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES SUFFIX ".elf" LINK_DEPENDS ${LORVEX_PC_LINKER_SCRIPT})
  # The runtime, the platform layer and the start-up call each other
  # (printf -> printch, start-up -> main and exit handlers), so they are
  # searched as one group; -u pulls the entry point out of its library.
  set(libs ${arg_LIBRARIES} ${arg_STARTUP})
  # The engine is part of lorvex: in the group too, so that its calls of the
  # compiler's memory functions (memcmp) find them.
  if(lorvex IN_LIST libs)
    list(APPEND libs lorvex_fat)
  endif()
  if(NOT arg_STANDALONE)
    list(APPEND libs lorvex_pc_crt)
  endif()
  list(REMOVE_DUPLICATES libs)
  string(REPLACE ";" "," libs "${libs}")
  target_link_libraries(${name} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  # The g++ driver passes -m elf_i386 to ld for -m16. No start files and no
  # libraries of the toolchain: our start-up is the only code that runs
  # before main, and libgcc is not there (so no 64-bit division). Code and
  # data offsets overlap on purpose (two segments): no section overlap check.
  target_link_options(${name} PRIVATE
    -nostdlib -nostartfiles -static -no-pie
    -Wl,--gc-sections -Wl,--build-id=none -Wl,--no-check-sections -Wl,--undefined=_start
    -T ${LORVEX_PC_LINKER_SCRIPT} -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
  lorvex_flat_binary(${name} ${arg_FILE})
endfunction()
