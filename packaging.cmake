# A Debian package of the installed tree: cpack -G DEB in the build directory.
# dpkg-shlibdeps works out the run-time libraries (libvterm's among them).
set(CPACK_PACKAGE_NAME dravik-toolkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DK file manager, NOVIPAR PCI scanner and ZOLTA string finder")
set(CPACK_PACKAGE_DESCRIPTION
  "DK, the Dravik Commander, is a two-panel text-mode file manager for the terminal.
NOVIPAR finds the PCI devices of the machine for scripts; ZOLTA tells a script by
its exit code whether a string occurs in a file.")
set(CPACK_PACKAGE_CONTACT "Dravik toolkit maintainers <dravik-toolkit@localhost>" CACHE STRING "Maintainer of the package")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
