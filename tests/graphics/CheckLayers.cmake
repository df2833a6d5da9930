# cmake -DSOURCE_DIR=... -P CheckLayers.cmake
# Every layer includes only what lies below it: the include path is the
# source root, so the compiler would not notice a header from above.
# graphics sees of the platform only the geometry and the text engine's
# interface (its system colours and text engine are installed into it);
# the framework sees the platform's interfaces, none of its backends.
set(allowed_graphics "^(graphics/[A-Za-z]+|platform/Geometry|platform/Scale|platform/TextEngine)\\.h$")
set(allowed_framework "^(framework|graphics|platform)/[A-Za-z]+\\.h$")
set(faults "")
foreach(layer graphics framework)
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(NOT header MATCHES "${allowed_${layer}}")
        file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
        list(APPEND faults "${name} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "includes from a layer above or beside:\n  ${text}")
endif()
