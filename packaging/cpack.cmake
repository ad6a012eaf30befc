# CPack settings for the Debian package; included at the end of the top-level
# CMakeLists.txt so that CPack sees every install rule.

set(VKF_PACKAGE_CONTACT "VKD612 Font Editor maintainers <vkd612-font-editor@localhost>"
    CACHE STRING "Maintainer written into the packages")

if(NOT CPACK_GENERATOR)
    set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME vkd612-font-editor)
set(CPACK_PACKAGE_VENDOR "VKD612 Font Editor")
set(CPACK_PACKAGE_CONTACT "${VKF_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Bitmap font editor for the VKD612 244x68 LCD module")
# Debian wants the long description folded; CPack indents every line.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Turns an installed outline font into a grayscale bitmap font (.vkf file)\n"
    "for the VKD612, a 244 x 68 pixel LCD module. Characters can be touched up\n"
    "pixel by pixel before the whole range is saved.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vkd612-font-editor)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The Qt libraries come from dpkg-shlibdeps (dpkg-dev); the platform plugins
# are loaded at run time, so no linker dependency names them, and without
# them no window can open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")

include(CPack)
