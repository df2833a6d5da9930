# System requests through systemd-logind (sd-bus) and xdg-open.
# libsystemd is loaded when the first request needs it (SdBusLibrary), not
# linked: only its headers are used here.
pkg_check_modules(SYSTEMD REQUIRED libsystemd)
find_package(Threads REQUIRED)

add_library(quellon_system_linux STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LogindSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdBusHandshake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdBusLibrary.cpp
)
# PUBLIC: the header holds sd-bus connections.
target_include_directories(quellon_system_linux SYSTEM PUBLIC ${SYSTEMD_INCLUDE_DIRS})
target_compile_options(quellon_system_linux PUBLIC ${SYSTEMD_CFLAGS_OTHER})
target_link_libraries(quellon_system_linux
  PUBLIC quellon_platform_interfaces
  PRIVATE ${CMAKE_DL_LIBS} Threads::Threads)
