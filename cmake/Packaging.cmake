# The Debian package: `cpack -G DEB` in a build folder writes prismova_<version>_<arch>.deb from
# the install rules. Build a release configuration for it: the hardening flags need -O.
if(WIN32)
  return()
endif()

# qt_standard_project_setup() gives the program a RUNPATH of $ORIGIN and $ORIGIN/../lib for
# libraries installed beside it; it links none of its own, so the installed binary gets none.
set_property(TARGET prismova PROPERTY INSTALL_RPATH "")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME prismova)
set(CPACK_PACKAGE_VENDOR "Kelvador & Dravick Ltd.")
set(CPACK_PACKAGE_CONTACT "Kelvador & Dravick Ltd. <packages@kdltd.example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen colour test for dead and stuck LCD pixels")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripping also drops the compiler's .comment and the .note section, as dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:prismova>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
# Directories the install rules create, whatever the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# Dependencies come from the libraries the binary links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland backend asks Qt's native interface for one protocol object (Qt's private API):
# the package works only with the Qt it was built against, as Debian marks such packages. The
# Qt library's package provides a virtual package for that ABI, whose name a release may change
# (qt6-base-abi in Debian 12, qt6-base-private-abi in Debian 13): depend on the one that the
# package holding the Qt library we link provides.
get_target_property(qt_core_library Qt6::Core LOCATION)
file(REAL_PATH "${qt_core_library}" qt_core_library)
execute_process(COMMAND dpkg-query --search "${qt_core_library}"
  OUTPUT_VARIABLE qt_core_owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "[:,].*" "" qt_core_owner "${qt_core_owner}")
set(qt_private_abi "")
if(qt_core_owner)
  execute_process(COMMAND dpkg-query --show "--showformat=\${Provides}" "${qt_core_owner}"
    OUTPUT_VARIABLE qt_core_provides ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "qt6-base[a-z-]*-abi \\(= [^)]+\\)" qt_private_abi "${qt_core_provides}")
endif()
if(qt_private_abi)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${qt_private_abi}")
  message(STATUS "Packaging: the package depends on ${qt_private_abi}, from ${qt_core_owner}")
else()
  message(WARNING "Packaging: ${qt_core_library} comes from no Debian package that provides Qt's "
    "private ABI (${qt_core_owner}: '${qt_core_provides}'); the package will not name it")
endif()
# Qt's Wayland platform plugin is a package of its own: without it a Wayland session falls back
# to XWayland, or, with none, the program cannot start.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[
Kelvador Prismova covers the whole screen with one solid colour at a time so
that pixels which stay dark, stay lit or show the wrong colour stand out.
A left click or F8 steps through blue, red, yellow, green, black and white;
a right click opens a menu with About, Next and Exit; Esc or F9 ends it.]])

include(CPack)
