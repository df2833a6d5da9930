# What `cmake --install` puts down on Linux, and the Debian package CPack
# makes of it (scripts/package.sh): the program, its launcher entry, icons,
# manual page and AppStream data, and the Debian documentation files. A
# Windows build installs the program alone and makes its own packages.
set(QUELLON_MAINTAINER "Quellon maintainers <maintainers@users.noreply.c-seed-9d558dd2.example>"
    CACHE STRING "The package's maintainer, as Debian's Maintainer field writes it")
set(QUELLON_APPSTREAM_ID "org.quellon.quellon")
set(QUELLON_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
set(QUELLON_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
set(QUELLON_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/quellon)

install(TARGETS quellon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
  return()
endif()

# The release version goes into the manual page, the changelog's latest
# entry and the AppStream release.
configure_file(${QUELLON_PACKAGING}/quellon.1 ${QUELLON_PACKAGING_OUT}/quellon.1 @ONLY)
configure_file(${QUELLON_PACKAGING}/changelog ${QUELLON_PACKAGING_OUT}/changelog @ONLY)
configure_file(${QUELLON_PACKAGING}/quellon.metainfo.xml
               ${QUELLON_PACKAGING_OUT}/${QUELLON_APPSTREAM_ID}.metainfo.xml @ONLY)

# Debian ships manual pages and changelogs compressed, without a time stamp
# or name in the gzip header, so that a rebuild gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(QUELLON_COMPRESSED)
foreach(file quellon.1 changelog)
  add_custom_command(
    OUTPUT ${QUELLON_PACKAGING_OUT}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${QUELLON_PACKAGING_OUT}/${file} > ${QUELLON_PACKAGING_OUT}/${file}.gz
    DEPENDS ${QUELLON_PACKAGING_OUT}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND QUELLON_COMPRESSED ${QUELLON_PACKAGING_OUT}/${file}.gz)
endforeach()
add_custom_target(quellon_packaging_files ALL DEPENDS ${QUELLON_COMPRESSED})

# A stripped install (the package's) also drops the compilers' notes, as
# Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quellon\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${QUELLON_PACKAGING}/quellon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16x16 32x32 48x48)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/hicolor/${size}/apps/quellon.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/hicolor/scalable/apps/quellon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${QUELLON_PACKAGING_OUT}/quellon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QUELLON_PACKAGING_OUT}/${QUELLON_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${QUELLON_PACKAGING}/copyright ${QUELLON_PACKAGING_OUT}/changelog.gz
        DESTINATION ${QUELLON_DOCDIR})

# The Debian package: quellon_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quellon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quellon developers")
set(CPACK_PACKAGE_CONTACT "${QUELLON_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-click lock, log off, restart, power off and suspend")
# CPack puts the summary first and indents each further line; an empty
# line is the paragraph break Debian writes as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quellon is a small borderless window with six buttons that lock the screen,
log the user off, restart, power off, suspend to memory or hibernate. A click
acts at once, without asking; each operation is also a command-line switch
(quellon /LOCK and so on) that can be bound to a key.

The requests go to systemd-logind as the user, and polkit decides.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# What the program links against comes from dpkg-shlibdeps; what it loads
# at run time does not show there. Text needs FreeType and fontconfig, and
# every request needs the bus library: without them the window has no
# letters and no button does anything. The themed cursor, X11's shared
# memory, input shape and XKB keymap, and the Wayland backend are used when
# present.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfreetype6, libfontconfig1, libsystemd0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "default-logind | logind, libxcb-cursor0, libxcb-shm0, libxcb-shape0, libxkbcommon-x11-0, \
libxcb-xkb1, libwayland-client0, libwayland-cursor0, libxkbcommon0")
include(CPack)
