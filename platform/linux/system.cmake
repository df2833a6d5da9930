# System requests through systemd-logind (sd-bus) and xdg-open.
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

add_library(quellon_system_linux STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LogindSystem.cpp
)
# PUBLIC: the header holds an sd-bus connection.
target_link_libraries(quellon_system_linux PUBLIC quellon_platform_interfaces PkgConfig::SYSTEMD)
