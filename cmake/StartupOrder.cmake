# The program's code in the order a start runs it. The kernel maps a
# program's code in 64 KiB blocks around each page it first runs, so code
# scattered through the file makes nearly all of it resident at once; with
# the functions a start runs gathered at the front (app/startup-order.txt,
# written by bench/e2e/startup-order.sh), only those blocks are. Each
# function gets a section of its own for the linker to place, and lld
# places them (GNU ld 2.40 cannot be told an order). lld also packs the
# relative relocations (DT_RELR): 2.8 thousand of them fill 66 KiB as RELA
# entries, read at every start, and well under 1 KiB packed.
#
# The blocks are aligned on 64 KiB in memory, not on the load address: with
# the segments aligned to 64 KiB (max-page-size), the kernel loads the
# program at such an address, and the blocks fall where the order meant
# them, not wherever the random base puts their edges (which made 0 to 2
# blocks more resident from one start to the next). The loader's .init
# and the calls' .plt go before the code (cmake/startup-sections.ld)
# rather than after the rarely run rest of it.
#
# Only for release builds of the Linux program with GCC; without lld 15 or
# later the program links as before.
set(QUELLON_ORDER_STARTUP_CODE OFF)
if(NOT WIN32 AND NOT QUELLON_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND CMAKE_BUILD_TYPE STREQUAL "Release")
  find_program(QUELLON_LLD NAMES ld.lld-16 ld.lld-15 ld.lld
               PATHS /usr/lib/llvm-16/bin /usr/lib/llvm-15/bin NO_CACHE)
  if(QUELLON_LLD)
    execute_process(COMMAND ${QUELLON_LLD} --version OUTPUT_VARIABLE lld_version
                    ERROR_QUIET RESULT_VARIABLE lld_result)
    if(lld_result EQUAL 0 AND lld_version MATCHES "LLD ([0-9]+)\\." AND CMAKE_MATCH_1 GREATER_EQUAL 15)
      set(QUELLON_ORDER_STARTUP_CODE ON)
    endif()
  endif()
  if(QUELLON_ORDER_STARTUP_CODE)
    message(STATUS "Startup code ordered by ${QUELLON_LLD}")
    add_compile_options(-ffunction-sections)
  else()
    message(STATUS "No lld 15 or later: the program's code keeps the compiler's order")
  endif()
endif()

# Links `target` with lld, in the order of app/startup-order.txt. GCC finds
# its linker by name ("ld.lld") in the directories given with -B: a
# directory of its own holds the one found above under that name.
function(quellon_order_startup_code target)
  if(NOT QUELLON_ORDER_STARTUP_CODE)
    return()
  endif()
  set(linker_dir ${PROJECT_BINARY_DIR}/startup-linker)
  file(MAKE_DIRECTORY ${linker_dir})
  file(CREATE_LINK ${QUELLON_LLD} ${linker_dir}/ld.lld SYMBOLIC)
  set(order ${PROJECT_SOURCE_DIR}/app/startup-order.txt)
  set(sections ${PROJECT_SOURCE_DIR}/cmake/startup-sections.ld)
  # Names the code no longer has are passed over: a stale order costs memory,
  # never correctness.
  target_link_options(${target} PRIVATE -B${linker_dir}/ -fuse-ld=lld
                      -Wl,--symbol-ordering-file=${order} -Wl,--no-warn-symbol-ordering
                      -Wl,-z,pack-relative-relocs -Wl,-z,max-page-size=65536
                      -Wl,-T,${sections})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order} ${sections})
endfunction()
