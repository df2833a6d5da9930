# cmake -DBUILD_DIR=... -DPREFIX=... -P CheckInstall.cmake
# Installs the build into a scratch prefix and checks that the desktop finds
# everything it needs there: the program, its launcher entry (whose Exec and
# Icon name what is installed), its icons and a manual page that reads
# without warnings.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${errors}")
endif()

set(expected
  bin/quellon
  share/applications/quellon.desktop
  share/icons/hicolor/16x16/apps/quellon.png
  share/icons/hicolor/32x32/apps/quellon.png
  share/icons/hicolor/48x48/apps/quellon.png
  share/icons/hicolor/scalable/apps/quellon.svg
  share/man/man1/quellon.1.gz
  share/metainfo/org.quellon.quellon.metainfo.xml
  share/doc/quellon/copyright
  share/doc/quellon/changelog.gz)
foreach(path ${expected})
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${PREFIX}/${path}")
  endif()
endforeach()

file(STRINGS ${PREFIX}/share/applications/quellon.desktop entry)
foreach(key "Exec=quellon" "Icon=quellon" "Type=Application" "StartupWMClass=Quellon")
  list(FIND entry "${key}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "quellon.desktop lacks the line ${key}")
  endif()
endforeach()
# Every action's command is the program with one of its switches.
foreach(line ${entry})
  if(line MATCHES "^Exec=" AND NOT line MATCHES
     "^Exec=quellon( /(LOCK|LOGOFF|RESTART|SHUTDOWN|STANDBY|HIBERNATE))?$")
    message(FATAL_ERROR "quellon.desktop: unexpected command ${line}")
  endif()
endforeach()

find_program(GROFF groff)
if(GROFF)
  execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/quellon.1.gz
                  COMMAND ${GROFF} -man -ww -z
                  RESULT_VARIABLE result ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "quellon.1 does not read cleanly: ${warnings}")
  endif()
endif()
