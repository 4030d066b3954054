# SPDX-License-Identifier: GPL-3.0-or-later
# Where `cmake --install` puts the program, and the Debian package that
# `cpack -G DEB` (or the `package` target) makes from the same rules.
include(GNUInstallDirs)

# The project has no web page or mail address of its own yet: the package
# and the AppStream metadata name one only when the build is given it, never
# a made-up one.
# Build folders configured earlier hold made-up example.org addresses in
# their cache; they go, so that such a build names none either.
foreach(address TESSARINE_HOMEPAGE TESSARINE_SCREENSHOT_URL TESSARINE_PACKAGE_MAINTAINER)
  if("${${address}}" MATCHES "example\\.org")
    unset(${address} CACHE)
  endif()
endforeach()
set(TESSARINE_HOMEPAGE "" CACHE STRING
    "The project's web page, named in the package and the AppStream metadata (none when empty)")
set(TESSARINE_SCREENSHOT_URL "" CACHE STRING
    "Where software centres fetch the screenshot (docs/dialog.png) from (none when empty)")
# Debian wants a name and a mail address here, in the changelog too: those
# of whoever builds the package, as DEBFULLNAME and DEBEMAIL give them to
# Debian's own tools. Without them the package says that it is a local build
# that names no one to write to, with an address in .invalid, the domain kept
# for addresses that lead nowhere (RFC 2606).
if(NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(defaultMaintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(defaultMaintainer "Brevant Tessarine local build <no-maintainer@tessarine.invalid>")
endif()
set(TESSARINE_PACKAGE_MAINTAINER "${defaultMaintainer}" CACHE STRING
    "Maintainer field of the Debian package: whoever builds it, as 'Name <address>'")

set(appStreamId org.brevant.tessarine)
set(packagingOutput ${PROJECT_BINARY_DIR}/packaging)

# The programs find their decoder in ../libexec/tessarine from their own
# folder; any other layout would install programs that cannot open a picture.
set(decoderFolder ${CMAKE_INSTALL_LIBEXECDIR}/tessarine)
file(RELATIVE_PATH decoderFromPrograms ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/tessarine)
if(NOT decoderFromPrograms STREQUAL "../libexec/tessarine")
  message(FATAL_ERROR "The programs look for their decoder in ../libexec/tessarine beside ${CMAKE_INSTALL_BINDIR}, "
                      "but it would be installed in ${decoderFolder}: keep CMAKE_INSTALL_BINDIR=bin and "
                      "CMAKE_INSTALL_LIBEXECDIR=libexec")
endif()

install(TARGETS tessarine tessarine-convert tessarine-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tessarine-decode tessarine-decode-grid RUNTIME DESTINATION ${decoderFolder})

install(FILES data/tessarine.desktop data/tessarine-view.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/tessarine.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
foreach(size 48 128 256)
  install(FILES data/icons/tessarine-${size}.png RENAME tessarine.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/icons/tessarine.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/completion/tessarine-convert DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The gradient presets, where the converter looks for them by name.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/gradients)
  install(DIRECTORY data/gradients/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessarine/gradients
          FILES_MATCHING PATTERN "*.grd")
endif()

# The addresses' elements only for the addresses the build was given.
set(TESSARINE_HOMEPAGE_ELEMENT "")
if(TESSARINE_HOMEPAGE)
  set(TESSARINE_HOMEPAGE_ELEMENT "\n  <url type=\"homepage\">${TESSARINE_HOMEPAGE}</url>")
endif()
set(TESSARINE_SCREENSHOTS_ELEMENT "")
if(TESSARINE_SCREENSHOT_URL)
  set(TESSARINE_SCREENSHOTS_ELEMENT "
  <screenshots>
    <screenshot type=\"default\">
      <caption>The dialog with a picture open</caption>
      <image type=\"source\" width=\"358\" height=\"395\">${TESSARINE_SCREENSHOT_URL}</image>
    </screenshot>
  </screenshots>")
endif()
configure_file(data/tessarine.metainfo.xml.in ${packagingOutput}/${appStreamId}.metainfo.xml @ONLY)
install(FILES ${packagingOutput}/${appStreamId}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian package fields.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR Brevant)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a picture into text art")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop program that turns a picture into text art: a plain-text file
of characters picked from two ramps, or an HTML page of coloured asterisks.
Three intensity cutoffs act live on a thumbnail, and the output size is set in
characters or in percent of the picture.
The package also holds tessarine-convert, which makes the same files from the
command line, for one picture or many, and tessarine-view, which shows text
art fitted in a window, in its colours, to copy or save as a picture.
Menus and messages in English, German, French and Spanish.")
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TESSARINE_PACKAGE_MAINTAINER})
if(TESSARINE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSARINE_HOMEPAGE})
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Pages open in the desktop's default browser through xdg-open unless
# config.ini names one; text files open in tessarine-view. The converter's
# pictures are drawn in DejaVu Sans Mono, the font the art is made for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

# Manual pages, compressed without a time stamp as Debian wants them.
set(manualPages)
foreach(page tessarine.1 tessarine-convert.1 tessarine-view.1)
  configure_file(docs/man/${page} ${packagingOutput}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${packagingOutput}/man/${page}.gz
                     COMMAND gzip -9nkf ${page}
                     DEPENDS ${packagingOutput}/man/${page}
                     WORKING_DIRECTORY ${packagingOutput}/man
                     COMMENT "Compressing the manual page ${page}")
  list(APPEND manualPages ${packagingOutput}/man/${page}.gz)
endforeach()

# Files only the Debian package carries; a plain `cmake --install` leaves
# them out.
string(TIMESTAMP TESSARINE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(debianVersion "${CPACK_DEBIAN_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
configure_file(data/package/changelog.Debian.in ${packagingOutput}/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${packagingOutput}/changelog.Debian.gz
                   COMMAND gzip -9nkf changelog.Debian
                   DEPENDS ${packagingOutput}/changelog.Debian
                   WORKING_DIRECTORY ${packagingOutput}
                   COMMENT "Compressing the Debian changelog")
add_custom_target(tessarine-packaging-docs ALL DEPENDS ${manualPages} ${packagingOutput}/changelog.Debian.gz)

install(FILES ${manualPages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/package/copyright ${packagingOutput}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debianPackage EXCLUDE_FROM_ALL)
install(FILES data/package/lintian-overrides RENAME tessarine
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT debianPackage EXCLUDE_FROM_ALL)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debianPackage;/")

# `package_source` archives the sources alone, not build folders inside them.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git" "/build[^/]*/")

include(CPack)
