# cmake -DSOURCE_DIR=... -DCOMPILER=... -DWORK_DIR=... -P CompileBesideWindowsH.cmake
# A native Windows file includes <windows.h> and the platform interfaces
# together. Every interface header, and the framework and graphics headers
# whose constants a backend may need (messages, font charsets), must then
# still compile: none may declare a name that <windows.h> defines as a macro.
# graphics/DrawText.h is left out on purpose: it is the library's own
# GetDC/DrawTextA for the controls and never meets the system's.
file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h)
list(APPEND headers framework/Messages.h graphics/Font.h)
file(MAKE_DIRECTORY ${WORK_DIR})
set(failed "")
foreach(header ${headers})
  string(MAKE_C_IDENTIFIER ${header} name)
  set(source ${WORK_DIR}/${name}.cpp)
  file(WRITE ${source} "#include <windows.h>\n#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SOURCE_DIR} ${source}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message("${header} does not compile after <windows.h>:\n${output}")
    list(APPEND failed ${header})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "headers that collide with <windows.h>: ${failed}")
endif()
list(LENGTH headers count)
message("${count} headers compile after <windows.h>")
