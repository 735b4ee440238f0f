# The Debian package: cpack in the build folder (or the test "package_deb") writes
# package/ponteva_<version>-<release>_<arch>.deb. Its dependencies are what dpkg-shlibdeps finds from the
# libraries the programs link: Debian's Qt 6 packages and the system's. Qt's platform plugins for X11 and
# for offscreen runs come with libqt6gui6.
set(PONTEVA_PACKAGE_MAINTAINER "Ponteva developers <ponteva@example.org>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ponteva)
set(CPACK_PACKAGE_VENDOR Ponteva)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "commission and watch the Pontebox KNX/SCS bus gateway")
set(CPACK_PACKAGE_DESCRIPTION "Ponteva is the installer's tool for the Pontebox gateway, which joins a KNX \
or SCS home-automation bus to a PC over a serial port or UDP. It identifies the gateway, logs and decodes \
every bus telegram into a device table, sends commands to the devices, exchanges the device table with \
the gateway, updates its firmware and prints the log and the table. The package also holds \
pontebox-sim, a simulator of the gateway for trying and training without one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PONTEVA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without any font the window shows no text; every desktop has some.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
