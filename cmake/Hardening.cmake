# The hardening Debian builds its packages with (dpkg-buildflags'
# "hardening=+all" on amd64): fortified C library calls, a strong stack
# protector and stack-clash probes, format-string checks, control-flow
# protection, position-independent executables, and relocations resolved at
# start and then made read-only.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Fortification needs the optimizer: glibc warns without it.
set(QUELLON_FORTIFY $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
add_compile_options(${QUELLON_FORTIFY} -fstack-protector-strong -fstack-clash-protection -Wformat
                    -Werror=format-security)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)

# What is not shipped (tests, tools, benchmarks) is built unfortified: the
# fortified C library marks results that tests may rightly drop (system()'s
# in a clean-up) as not to be ignored.
function(quellon_unfortify)
  get_directory_property(options COMPILE_OPTIONS)
  list(REMOVE_ITEM options ${QUELLON_FORTIFY})
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
