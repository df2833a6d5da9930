# The X11 window backend (Xlib, XRandR, MIT-SHM and SHAPE from Xext; Xcursor
# is loaded when a themed cursor is first wanted).
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 xext xrandr)

# The application icon, turned into _NET_WM_ICON cardinals at build time.
set(QUELLON_ICON_DIR ${PROJECT_SOURCE_DIR}/resources/hicolor)
set(QUELLON_ICON_PICTURES
  ${QUELLON_ICON_DIR}/16x16/apps/quellon.png
  ${QUELLON_ICON_DIR}/32x32/apps/quellon.png
  ${QUELLON_ICON_DIR}/48x48/apps/quellon.png)
set(QUELLON_ICON_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/X11AppIconData.cpp)
add_custom_command(
  OUTPUT ${QUELLON_ICON_SOURCE}
  COMMAND quellon-iconembed ${QUELLON_ICON_SOURCE} platform/linux/X11AppIcon.h
          platform::AppIconCardinals ${QUELLON_ICON_PICTURES}
  DEPENDS quellon-iconembed ${QUELLON_ICON_PICTURES}
  COMMENT "Embedding the application icon")

file(GLOB QUELLON_X11_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/X11*.cpp)
add_library(quellon_platform_x11 STATIC ${QUELLON_X11_SOURCES} ${QUELLON_ICON_SOURCE})
target_link_libraries(quellon_platform_x11
  PUBLIC quellon_platform_common
  PRIVATE PkgConfig::X11LIBS ${CMAKE_DL_LIBS})
