# Installing the game as a Linux game: the executables, the shipped media (level 1's clips
# and the scenes' media) with the sample's packs, the fonts, a desktop entry and an icon,
# in their usual places under the prefix; and a .deb of the same (cpack -G DEB).
#
# An installed copy finds its files from its executable's folder, so the tree can be
# moved (a .deb unpacked into a scratch root plays from there). The sample content is
# taken from the build tree at install time (scripts/run makes it), or from the folder
# that the environment variable GLIMMERFEN_INSTALL_SAMPLE names (a make-packs output:
# catalog.json, the archives and media/).

include(GNUInstallDirs)

set(GLIMMERFEN_PACKS_SOURCE "" CACHE STRING
    "Where the level packs come from by default (a folder or an http(s) URL with catalog.json); empty: the sample's packs, installed with the game")
if(GLIMMERFEN_PACKS_SOURCE MATCHES "[\"\\\\\n]")
  message(FATAL_ERROR "GLIMMERFEN_PACKS_SOURCE: no quotes, backslashes or line breaks")
endif()

set(glimmerfen_files_dir ${CMAKE_INSTALL_DATADIR}/glimmerfen)
set(glimmerfen_libexec_dir ${CMAKE_INSTALL_LIBEXECDIR}/glimmerfen)
file(RELATIVE_PATH GLIMMERFEN_FILES_FROM_BIN /root/${CMAKE_INSTALL_BINDIR}
     /root/${glimmerfen_files_dir})
file(RELATIVE_PATH GLIMMERFEN_FILES_FROM_LIBEXEC /root/${glimmerfen_libexec_dir}
     /root/${glimmerfen_files_dir})
file(RELATIVE_PATH GLIMMERFEN_LIBEXEC_FROM_FILES /root/${glimmerfen_files_dir}
     /root/${glimmerfen_libexec_dir})
configure_file(${CMAKE_SOURCE_DIR}/cmake/game_files.h.in
               ${CMAKE_BINARY_DIR}/generated/app/game_files.h @ONLY)

install(TARGETS glimmerfen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# glimmerfen hands the window and the content commands to glimmerfen-media; it is no
# command of its own, so it sits in the package's libexec folder.
install(TARGETS glimmerfen-media RUNTIME DESTINATION ${glimmerfen_libexec_dir})
install(FILES ${GLIMMERFEN_FONT_DIR}/DejaVuSans.ttf ${GLIMMERFEN_FONT_DIR}/DejaVuSans-Bold.ttf
        DESTINATION ${glimmerfen_files_dir}/fonts)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerfen.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/glimmerfen.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The sample's packs and media, as the build tree keeps them (packs/ with media/ inside).
# With a packs source of the build's own, only the shipped media are installed.
if(GLIMMERFEN_PACKS_SOURCE)
  set(glimmerfen_install_packs 0)
else()
  set(glimmerfen_install_packs 1)
endif()
install(CODE "
  set(sample \"\$ENV{GLIMMERFEN_INSTALL_SAMPLE}\")
  if(NOT sample)
    set(sample \"${GLIMMERFEN_SAMPLE_DIR}/packs\")
  endif()
  if(NOT EXISTS \"\${sample}/media\")
    message(FATAL_ERROR \"no sample content in \${sample} (scripts/run makes it, or set GLIMMERFEN_INSTALL_SAMPLE to a make-packs folder)\")
  endif()
  set(to \"\${CMAKE_INSTALL_PREFIX}/${glimmerfen_files_dir}/packs\")
  file(INSTALL \"\${sample}/media\" DESTINATION \"\${to}\" USE_SOURCE_PERMISSIONS)
  if(\"${glimmerfen_install_packs}\" STREQUAL \"1\")
    file(GLOB archives \"\${sample}/catalog.json*\" \"\${sample}/*.zip\")
    file(INSTALL \${archives} DESTINATION \"\${to}\")
  endif()
")

set(CPACK_PACKAGE_NAME glimmerfen)
set(CPACK_PACKAGE_VENDOR "Glimmerfen")
set(CPACK_PACKAGE_CONTACT "Glimmerfen maintainers <maintainers@glimmerfen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Interactive-video puzzle game: story clips, two or three choices at each decision")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries' packages, read off the executables (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
