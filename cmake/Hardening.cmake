# The hardening Debian builds its packages with (dpkg-buildflags'
# "hardening=+all" on amd64): fortified C library calls, a strong stack
# protector and stack-clash probes, format-string checks, control-flow
# protection, position-independent executables, and relocations resolved at
# start and then made read-only.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Fortification needs the optimizer: glibc warns without it.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
                    -fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
