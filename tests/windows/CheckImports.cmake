# cmake -DPROGRAM=Quellon.exe -DOBJDUMP=x86_64-w64-mingw32-objdump -P CheckImports.cmake
# The program file may import only DLLs that every Windows has; the power
# library is looked up at run time, so a system without it still starts
# the program. So are the screen-scale functions newer Windows versions
# added, and the DLL search setting an update to Windows 7 brought:
# importing one would keep the program from starting on an older system.
# The accessibility library is loaded when assistive technology first asks
# for the window, and the shell library when a target is first opened, so
# that a start without them loads nothing more.
set(allowed ADVAPI32.dll GDI32.dll KERNEL32.dll msvcrt.dll USER32.dll)
set(looked_up_at_run_time
    GetDpiForMonitor GetDpiForSystem GetDpiForWindow GetSystemMetricsForDpi
    SetProcessDpiAwarenessContext SetThreadDpiAwarenessContext AdjustWindowRectExForDpi
    SetProcessDpiAwareness GetProcessDpiAwareness SetDefaultDllDirectories
    LresultFromObject CreateStdAccessibleObject CoInitializeEx SysAllocStringLen ShellExecuteA)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} RESULT_VARIABLE result OUTPUT_VARIABLE dump
                ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "${PROGRAM} imports no DLL at all: is it a Windows program?")
endif()
set(unexpected "")
foreach(line ${lines})
  string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  list(FIND allowed ${dll} index)
  if(index EQUAL -1)
    list(APPEND unexpected ${dll})
  endif()
  message("imports ${dll}")
endforeach()
if(unexpected)
  message(FATAL_ERROR "${PROGRAM} imports DLLs beyond the system's own: ${unexpected}")
endif()
# objdump lists each imported function on a line of its own, after its hint.
set(imported_too_early "")
foreach(function ${looked_up_at_run_time})
  if(dump MATCHES "[ \t]${function}\n")
    list(APPEND imported_too_early ${function})
  endif()
endforeach()
if(imported_too_early)
  message(FATAL_ERROR "${PROGRAM} imports functions that older Windows versions lack or that "
                      "only some runs need; look them up with GetProcAddress: "
                      "${imported_too_early}")
endif()
if(dump MATCHES "Subsystem[^\n]*\\(Windows GUI\\)")
  message("GUI subsystem")
else()
  message(FATAL_ERROR "${PROGRAM} is not a GUI-subsystem program")
endif()
