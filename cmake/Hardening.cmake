# Hardening as Debian builds its packages: PIE, full RELRO, stack protector, _FORTIFY_SOURCE.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
target_compile_options(prismova_build_flags INTERFACE
  -fstack-protector-strong
  $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
if(NOT WIN32)
  target_link_options(prismova_build_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
