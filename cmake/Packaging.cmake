# The Debian package (`cpack -G DEB` in the build folder): what `cmake
# --install` lays out, under /usr, stripped. Its dependencies are read from
# the shared libraries the program, its library and the module link
# (dpkg-shlibdeps, from dpkg-dev); the host library it carries is its own.
set(CPACK_PACKAGE_NAME velumine-prefs)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirthwick")
set(CPACK_PACKAGE_CONTACT "Mirthwick <support@mirthwick.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Velumine's settings pane on a stand-in phone, from the command line and a browser")
set(CPACK_PACKAGE_DESCRIPTION
    "velumine-prefs opens the pane's pages on a stand-in phone, changes and reads its settings, runs scripts of
touches, draws pictures of the screen and serves a browser simulator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CPACK_PACKAGING_INSTALL_PREFIX}/${VL_PRIVATE_LIBDIR})
# Text is measured and drawn in Liberation Sans; fontconfig stands in another without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
set(CPACK_GENERATOR DEB)
include(CPack)
