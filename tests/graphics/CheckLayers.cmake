# cmake -DSOURCE_DIR=... -P CheckLayers.cmake
# Every layer includes only what lies below it: the include path is the
# source root, so the compiler would not notice a header from above.
# graphics sees of the platform only the geometry, the scale type and the
# text engine's interface (its system colours and text engine are installed into it);
# the framework, the components and the program see the platform's
# interfaces (platform/*.h), none of its backends, except that the Windows
# entry point takes the process's command line from the Windows backend.
# Outside platform/ no file includes an operating-system header: every
# <...> include is one of the standard library's, whose names have neither
# a dot nor a slash (<windows.h>, <unistd.h> and <X11/Xlib.h> all do).
set(below_graphics "graphics/[A-Za-z]+|platform/Geometry|platform/Rounding|platform/Scale|platform/TextEngine")
set(below_framework "framework/[A-Za-z]+|graphics/[A-Za-z]+|platform/[A-Za-z]+")
set(below_components "components/[A-Za-z]+|${below_framework}")
set(below_app "app/[A-Za-z]+|${below_components}")
set(entry_point_app_WinMain "|platform/win32/[A-Za-z]+")
set(faults "")
foreach(layer graphics framework components app)
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(allowed "^(${below_${layer}}${entry_point_${layer}_${stem}})\\.h$")
    file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
        set(header "${CMAKE_MATCH_1}")
        if(NOT header MATCHES "${allowed}")
          list(APPEND faults "${name} includes \"${header}\"")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(header "${CMAKE_MATCH_1}")
        if(header MATCHES "[./]")
          list(APPEND faults "${name} includes <${header}>, a system header")
        endif()
      else()
        list(APPEND faults "${name}: an include this check cannot read: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes from a layer above or beside, or of the system:\n  ${text}")
endif()
