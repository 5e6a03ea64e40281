# Installation (cmake --install) and the Debian package (cpack -G DEB): the two programs, the
# desktop entry, the icon, the AppStream metadata and the license.
include(GNUInstallDirs)
# Packaging follows a build (CI builds first): it need not build every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(PELLUCOR_APP_ID "example.kestrix.Pellucor")
set(packaging "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS pellucor-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(PELLUCOR_BUILD_GUI)
  install(TARGETS pellucor RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES "${packaging}/pellucor.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${PROJECT_SOURCE_DIR}/src/ui/resources/icons/pellucor.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
  configure_file("${packaging}/${PELLUCOR_APP_ID}.metainfo.xml"
                 "${PROJECT_BINARY_DIR}/packaging/${PELLUCOR_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/packaging/${PELLUCOR_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
endif()
# The about box finds it here when it is not beside the program.
install(FILES "${PROJECT_SOURCE_DIR}/src/ui/license.txt"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/pellucor")

set(CPACK_PACKAGE_NAME "pellucor")
set(CPACK_PACKAGE_VENDOR "KESTRIX")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Pellucor crawls a website from start addresses within a chosen domain scope, lists the\n"
    "file addresses it finds with the wanted extensions and downloads the checked ones.\n"
    "The package holds the desktop program and the command-line tool pellucor-cli.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "KESTRIX <support@${PELLUCOR_MAKER_HOST}>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${PELLUCOR_MAKER_HOST}/")
# The libraries come from dpkg-shlibdeps; Qt's window-system plugins are only recommended by
# Qt itself, and without them the program cannot open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(PELLUCOR_BUILD_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
include(CPack)
