# cmake -DPROGRAM=... -P CheckStartupLibraries.cmake
# The libraries the program loads only when it needs them (the bus library
# for a request, fontconfig for a font the cache lacks, FreeType on the text
# engine's own thread, the cursor theme library for a themed cursor, XCB's
# MIT-SHM and SHAPE after the first frame, the keymap libraries at the
# first key) must not come back as link-time dependencies: each would be
# loaded, with everything it brings, before main() on every start. Nor may
# Xlib and its extension library: the X11 backend speaks XCB, which is much
# smaller and waits on the server less at connecting.
find_program(READELF readelf REQUIRED)
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM}
                RESULT_VARIABLE result OUTPUT_VARIABLE dynamic ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${PROGRAM}: ${errors}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[([^]]+)\\]" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "no NEEDED entries found in ${PROGRAM}")
endif()
foreach(library libsystemd libfontconfig libfreetype libXcursor libwayland-client libwayland-cursor
        libxkbcommon libxkbcommon-x11 libX11 libXext libxcb-shm libxcb-shape libxcb-cursor libxcb-xkb)
  if(dynamic MATCHES "\\(NEEDED\\)[^\n]*\\[${library}\\.so")
    message(FATAL_ERROR "${PROGRAM} is linked against ${library}; it is meant to be loaded when first needed")
  endif()
endforeach()
