# `make package`: a Debian package of what `cmake --install` installs, under
# /usr, with its library dependencies worked out by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zorvel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ship updates of a folder tree as binary differences")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZorvelW compares an old and a new version folder and writes one diff file,\n\
plain or self-extracting; KelpaW applies a diff to a folder as one\n\
transaction, checking every CRC-32 and undoing everything on any failure;\n\
TovinW stores a CRC-32 image of a folder and later lists what changed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts in the dialogs (file dialogs, context menus) in Russian.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# Strips the programs installed as targets; the self-extracting module is
# installed as a file and stays as built (ZorvelW checks its CRC-32).
set(CPACK_STRIP_FILES ON)
include(CPack)
