# `cpack` (scripts/package) turns the install rules into a Debian package. Library dependencies
# come from dpkg-shlibdeps, so the package asks for exactly the Qt and libsodium it was built
# against. Every installed file belongs to the package: removing it leaves no machine-wide file.
set(ARDOVAN_PACKAGE_MAINTAINER "Ardovan maintainers <ardovan@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ardovan)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ARDOVAN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Tray companion for a community wireless network, with its messenger")
set(CPACK_PACKAGE_DESCRIPTION
    "Ardovan sits in the notification area, probes the community network's backbone and shows \
the state of the wireless link. Its messenger plug-in, Telvora, chats with the network's \
members over IRC, with private and channel windows, offline mail and file transfer.")
# Installed where it was configured for, so the paths built into the program hold.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# The map page's browser: the widgets library (shlibdeps finds it too) and the helper program
# that runs the pages, which it cannot find, since nothing links it. Added to what it finds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6webenginewidgets6, libqt6webenginecore6-bin")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio-utils | alsa-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
