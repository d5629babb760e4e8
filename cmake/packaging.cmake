# Installing the desktop program, and its Debian package.
#
# `cmake --install` puts the program in bin/, its manual page in
# share/man/man1/, the README, the documents of packaging/docs.txt and the
# licence notices (as Debian names them, copyright) in share/doc/beatmarch/,
# and a desktop entry with its icon, so that the demo shows in a desktop's
# menu. `cpack` in a build tree makes
# beatmarch_VERSION_ARCH.deb of the same files, its dependencies computed
# from the binary (dpkg-shlibdeps). tools/release runs both; the browser and
# Windows builds are zipped by tools/release itself, not here.
#
# Included from CMakeLists.txt for the Linux build, after the beatmarch target.
include(GNUInstallDirs)

# Named in the package and its changelog; a release by someone else sets it.
set(BEATMARCH_MAINTAINER "beatmarch developers <beatmarch@example.org>"
  CACHE STRING "The Debian package's maintainer, name <address>")

install(TARGETS beatmarch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The page is written by hand (docs/beatmarch.1.in, the version filled in
# here) and compressed as Debian wants manual pages: gzip at its best,
# without a name or a time stamp in the header, so that two builds agree.
set(MAN_PAGE ${CMAKE_BINARY_DIR}/man/beatmarch.1)
configure_file(${CMAKE_SOURCE_DIR}/docs/beatmarch.1.in ${MAN_PAGE} @ONLY)
add_custom_command(OUTPUT ${MAN_PAGE}.gz
  COMMAND gzip -9nfk ${MAN_PAGE}
  DEPENDS ${MAN_PAGE}
  COMMENT "Compressing the manual page")
add_custom_target(beatmarch_man_page ALL DEPENDS ${MAN_PAGE}.gz)
install(FILES ${MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The lines of one of packaging/'s lists, less its comments; a change to the
# list configures again.
function(read_list file result)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} lines REGEX "^[^#]")
  set(${result} ${lines} PARENT_SCOPE)
endfunction()

read_list(${CMAKE_SOURCE_DIR}/packaging/docs.txt USER_DOCS)
list(TRANSFORM USER_DOCS PREPEND ${CMAKE_SOURCE_DIR}/)
install(FILES ${USER_DOCS} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file holds beatmarch's licence and the notices of the
# libraries built into the program, written by tools/notices from
# packaging/built-in-libraries.txt; the Debian copyright files that it names
# for the package ("deb" in the second column) are its inputs.
set(COPYRIGHT ${CMAKE_BINARY_DIR}/packaging/copyright)
set(LIBRARIES_LIST ${CMAKE_SOURCE_DIR}/packaging/built-in-libraries.txt)
read_list(${LIBRARIES_LIST} library_rows)
set(COPYRIGHT_INPUTS ${LIBRARIES_LIST} ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/tools/notices)
foreach(row ${library_rows})
  if(row MATCHES "^[^ ]+ +[^ ]*deb[^ ]* +([^ ]+)" AND NOT CMAKE_MATCH_1 STREQUAL "-")
    get_filename_component(input ${CMAKE_MATCH_1} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    list(APPEND COPYRIGHT_INPUTS ${input})
  endif()
endforeach()
add_custom_command(OUTPUT ${COPYRIGHT}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/notices copyright ${COPYRIGHT}
  DEPENDS ${COPYRIGHT_INPUTS}
  COMMENT "Writing the copyright file")
add_custom_target(beatmarch_copyright ALL DEPENDS ${COPYRIGHT})
install(FILES ${COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/beatmarch.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The icon is a frame of the demo (tools/icon renders it anew).
install(FILES ${CMAKE_SOURCE_DIR}/packaging/beatmarch.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

# Debian's changelog, which every package carries: one entry per version,
# written from the version and the date of the configure.
string(TIMESTAMP CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${CHANGELOG}.gz
  COMMAND gzip -9nfk ${CHANGELOG}
  DEPENDS ${CHANGELOG}
  COMMENT "Compressing the changelog")
add_custom_target(beatmarch_changelog ALL DEPENDS ${CHANGELOG}.gz)
install(FILES ${CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME beatmarch)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BEATMARCH_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time raymarched demo cut to a 146 BPM soundtrack")
# The long description, after the summary; CPack indents it as Debian's
# control file wants, an empty line becoming a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "408 beats of raymarched worlds, post-processed and cut to a 146 BPM
soundtrack, on a small data-driven engine: a beat timeline of key curves and
a render graph of full-screen GLSL passes. It plays full screen or in a
window (OpenGL 4.2), renders single frames without a display, and exports
the demo as a video through ffmpeg.

The soundtrack is not included: put marvolt4.mp3 in the folder the demo
starts from, or name it with --music; without it the demo plays silent.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ffmpeg only for --export into a video.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Folders the package shares with the system (/usr/share/man, ...) keep the
# usual modes; without this CPack takes the build's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# cpack installs what is built, and builds nothing itself: by default it
# would build every target first, the tests too. tools/release builds the
# installed targets before it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
