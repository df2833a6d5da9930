# The objects the program runs on, made at start-up: X11 or in-memory
# windows, logind system requests and FreeType text (each when built).
add_library(quellon_platform_native STATIC ${CMAKE_CURRENT_LIST_DIR}/NativePlatform.cpp
            ${CMAKE_CURRENT_LIST_DIR}/StartupHeap.cpp)
target_link_libraries(quellon_platform_native
  PUBLIC quellon_platform_interfaces
  PRIVATE quellon_platform_x11 quellon_platform_headless)
if(TARGET quellon_system_linux)
  target_link_libraries(quellon_platform_native PRIVATE quellon_system_linux)
  target_compile_definitions(quellon_platform_native PRIVATE QUELLON_HAVE_SYSTEM_LINUX)
endif()
if(TARGET quellon_text_linux)
  target_link_libraries(quellon_platform_native PRIVATE quellon_text_linux)
  target_compile_definitions(quellon_platform_native PRIVATE QUELLON_HAVE_TEXT_LINUX)
endif()
