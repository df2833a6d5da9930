# The release version is the project version (top-level CMakeLists.txt); it
# reaches the Windows version record (QuellonVersion.h), the
# manual page, the Debian changelog, the AppStream release and the
# installers in the forms each needs:
#   QUELLON_VERSION_NUMBERS  the version record's four numbers, "2007,0,0,0"
#   QUELLON_FILE_VERSION     the same with dots, "2007.0.0.0"
#   QUELLON_MSI_VERSION      Windows Installer's form, "7.0.0" (below)
set(patch 0)
if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
  set(patch ${PROJECT_VERSION_PATCH})
endif()
set(QUELLON_VERSION_NUMBERS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${patch},0")
string(REPLACE "," "." QUELLON_FILE_VERSION "${QUELLON_VERSION_NUMBERS}")
# Windows Installer keeps at most 255 in a version's first field: a release
# year Y is its Y - 2000 (2007.1 is 7.1.0), which orders the same; the
# program's own version record keeps the year.
set(msi_major ${PROJECT_VERSION_MAJOR})
if(msi_major GREATER_EQUAL 2000)
  math(EXPR msi_major "${msi_major} - 2000")
endif()
if(msi_major GREATER 255)
  message(FATAL_ERROR "version ${PROJECT_VERSION} has no Windows Installer form")
endif()
set(QUELLON_MSI_VERSION "${msi_major}.${PROJECT_VERSION_MINOR}.${patch}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/QuellonVersion.h.in ${PROJECT_BINARY_DIR}/generated/app/QuellonVersion.h
               @ONLY)
unset(patch)
unset(msi_major)
