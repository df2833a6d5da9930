# The Windows installer (wixl from Debian's wixl package, an .msi) and the
# portable zip, made from the cross build's Quellon.exe:
#   Quellon-<version>-<arch>.msi, Quellon-<version>-portable-<arch>.zip
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUELLON_WINDOWS_ARCH x64)
  set(QUELLON_PROGRAM_FILES ProgramFiles64Folder)
  set(QUELLON_WIN64 yes)
else()
  set(QUELLON_WINDOWS_ARCH x86)
  set(QUELLON_PROGRAM_FILES ProgramFilesFolder)
  set(QUELLON_WIN64 no)
endif()
set(stage ${PROJECT_BINARY_DIR}/packaging/windows)
set(name Quellon-${PROJECT_VERSION})
set(QUELLON_INSTALLER ${PROJECT_BINARY_DIR}/${name}-${QUELLON_WINDOWS_ARCH}.msi)
set(QUELLON_PORTABLE ${PROJECT_BINARY_DIR}/${name}-portable-${QUELLON_WINDOWS_ARCH}.zip)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${stage}/README.txt @ONLY)
file(GLOB icons ${PROJECT_SOURCE_DIR}/resources/icons/*.ico)
set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/quellon.wxs)
set(copy_program
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quellon> ${stage}/Quellon.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)

# Dated by the program file, so that the same program gives the same zip.
add_custom_command(
  OUTPUT ${QUELLON_PORTABLE}
  ${copy_program}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${QUELLON_PORTABLE} --format=zip Quellon.exe README.txt
          LICENSE.txt
  WORKING_DIRECTORY ${stage}
  DEPENDS quellon ${PROJECT_SOURCE_DIR}/LICENSE ${stage}/README.txt
  COMMENT "Zipping the portable ${name}"
  VERBATIM)
add_custom_target(portable ALL DEPENDS ${QUELLON_PORTABLE})

find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(NOT WIXL OR NOT MSIBUILD)
  message(WARNING "wixl or msibuild not found (Debian packages wixl, msitools): the build makes "
                  "no Windows installer")
  return()
endif()
# wixl takes the files by names relative to where it runs.
add_custom_command(
  OUTPUT ${QUELLON_INSTALLER}
  ${copy_program}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources/icons ${stage}/icons
  COMMAND ${WIXL} -a ${QUELLON_WINDOWS_ARCH} -D Version=${QUELLON_MSI_VERSION}
          -D ProgramFiles=${QUELLON_PROGRAM_FILES} -D Win64=${QUELLON_WIN64}
          -D ProgramFile=Quellon.exe -D Licence=LICENSE.txt -D Icons=icons -o ${QUELLON_INSTALLER}
          ${wxs}
  # wixl leaves the program file's version out: without it Windows Installer
  # would take any file of that name as newer.
  COMMAND ${MSIBUILD} ${QUELLON_INSTALLER} -q
          "UPDATE File SET Version = '${QUELLON_FILE_VERSION}' WHERE File = 'QuellonExe'"
  WORKING_DIRECTORY ${stage}
  DEPENDS quellon ${wxs} ${icons} ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Building the installer ${name}-${QUELLON_WINDOWS_ARCH}.msi"
  VERBATIM)
add_custom_target(installer ALL DEPENDS ${QUELLON_INSTALLER})
