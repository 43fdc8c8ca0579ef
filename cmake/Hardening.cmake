# Hardening as Debian builds its packages: PIE, full RELRO, stack protector, _FORTIFY_SOURCE.
# On Windows the loader's equivalents are address-space randomisation and no-execute data, asked
# for in the PE header; the stack protector and _FORTIFY_SOURCE use mingw-w64's libssp, linked
# statically.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
target_compile_options(build_flags INTERFACE
  -fstack-protector-strong
  $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
if(WIN32)
  target_link_options(build_flags INTERFACE -fstack-protector-strong
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
else()
  target_link_options(build_flags INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
