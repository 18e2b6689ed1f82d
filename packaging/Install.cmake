# Installing like a desktop program: the executable, its desktop entry, icons in the hicolor
# theme, AppStream metadata, and the licences; `cpack -G DEB` makes a Debian package of it.
include(GNUInstallDirs)

set(QM_APP_ID org.quillmere.Quillmere)

install(TARGETS quillmere RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${QM_APP_ID}.desktop"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/${QM_APP_ID}.metainfo.xml"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB qm_install_icons "${CMAKE_SOURCE_DIR}/resources/icons/quillmere-*.png")
foreach(icon ${qm_install_icons})
  string(REGEX REPLACE ".*quillmere-([0-9]+)\\.png$" "\\1" size "${icon}")
  install(FILES "${icon}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${QM_APP_ID}.png)
endforeach()
set(qm_doc ${CMAKE_INSTALL_DATADIR}/doc/quillmere)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/copyright" DESTINATION ${qm_doc})
install(FILES "${CMAKE_SOURCE_DIR}/words/README.md" DESTINATION ${qm_doc} RENAME ECDICT.README.md)
# The page's libraries are embedded in the program; their notices go with it.
install(FILES "${CMAKE_SOURCE_DIR}/node_modules/uplot/LICENSE" DESTINATION ${qm_doc}
        RENAME uPlot.LICENSE)
install(FILES "${CMAKE_SOURCE_DIR}/node_modules/read-excel-file/LICENSE" DESTINATION ${qm_doc}
        RENAME read-excel-file.LICENSE)
install(FILES "${CMAKE_SOURCE_DIR}/node_modules/mammoth/LICENSE" DESTINATION ${qm_doc}
        RENAME mammoth.LICENSE)
install(FILES "${CMAKE_SOURCE_DIR}/node_modules/jszip/LICENSE.markdown" DESTINATION ${qm_doc}
        RENAME jszip.LICENSE)
install(FILES "${CMAKE_SOURCE_DIR}/node_modules/pdfjs-dist/LICENSE" DESTINATION ${qm_doc}
        RENAME pdf.js.LICENSE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmere)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Quillmere team <team@quillmere.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dictation vocabulary trainer for learners of English")
set(CPACK_PACKAGE_DESCRIPTION
    "Pick a word book, read a word's Chinese meaning and type its spelling letter by letter:\n\
wrong keys are refused and counted, every finished word is graded and scheduled for review,\n\
and progress is saved at once.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Dependencies from the libraries the program links (dpkg-shlibdeps), a font for Chinese, and
# the web view's decoders for recorded words (mp3, ogg, opus).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, gstreamer1.0-plugins-good")
set(CPACK_STRIP_FILES ON)
include(CPack)
