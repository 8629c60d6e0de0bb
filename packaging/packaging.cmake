# What the two Debian packages hold besides the programs themselves, and the
# packages: `yzicon` (the Qt program) and `yzicon-convert` (the converter,
# which needs no Qt), made by `cpack -G DEB` in the build folder. Each file
# is installed in the component of its package, so `cmake --install` puts
# the same files in place. scripts/check_packages checks the result.
include(GNUInstallDirs)

set(packaging_dir ${CMAKE_CURRENT_LIST_DIR})
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out})

# The changelog's newest entry gives the Debian revision and the date the
# man pages carry, so that a release is dated in one place.
file(STRINGS ${packaging_dir}/changelog changelog_head LIMIT_COUNT 1)
file(STRINGS ${packaging_dir}/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^yzicon \\(([^)]+)-([^)-]+)\\) "
   OR NOT changelog_trailer MATCHES ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: the first entry is not in Debian's changelog format")
endif()
string(REGEX MATCH "^yzicon \\(([^)]+)-([^)-]+)\\) " unused "${changelog_head}")
set(changelog_version ${CMAKE_MATCH_1})
set(YZICON_DEBIAN_REVISION ${CMAKE_MATCH_2})
string(REGEX MATCH ", ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " unused "${changelog_trailer}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
math(EXPR month "${month} + 1" OUTPUT_FORMAT DECIMAL)
if(month LESS 10)
  set(month 0${month})
endif()
set(YZICON_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${CMAKE_MATCH_1})
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog is at ${changelog_version}, the project at ${PROJECT_VERSION}: "
                  "add a changelog entry for the new version")
endif()

# Man pages, compressed as Debian wants them, without a name or time stamp
# in the gzip header so that two builds give the same bytes.
function(yzicon_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND gzip -9nkf ${source}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
endfunction()

set(packaging_outputs)

# The converter's page is its --help, read from the converter just built.
if(TARGET yzicon-convert)
  set(page ${packaging_out}/yzicon-convert.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:yzicon-convert> -DNAME=yzicon-convert
            "-DSUMMARY=make Windows icons with a transparent background from pictures"
            -DVERSION=${PROJECT_VERSION} -DDATE=${YZICON_RELEASE_DATE} "-DSEE_ALSO=yzicon(1)"
            -DOUTPUT=${page} -P ${packaging_dir}/manpage_from_help.cmake
    DEPENDS yzicon-convert ${packaging_dir}/manpage_from_help.cmake
    COMMENT "Writing the yzicon-convert(1) man page from its --help"
    VERBATIM)
  yzicon_gzip(${page} ${page}.gz)
  list(APPEND packaging_outputs ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT convert)
endif()

if(TARGET yzicon)
  configure_file(${packaging_dir}/yzicon.1.in ${packaging_out}/yzicon.1 @ONLY)
  yzicon_gzip(${packaging_out}/yzicon.1 ${packaging_out}/yzicon.1.gz)
  list(APPEND packaging_outputs ${packaging_out}/yzicon.1.gz)
  install(FILES ${packaging_out}/yzicon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES ${packaging_dir}/${YZICON_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
  install(FILES ${packaging_dir}/${YZICON_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
endif()

# Each package carries the licences and the changelog in its own doc folder.
configure_file(${packaging_dir}/changelog ${packaging_out}/changelog.Debian COPYONLY)
yzicon_gzip(${packaging_out}/changelog.Debian ${packaging_out}/changelog.Debian.gz)
list(APPEND packaging_outputs ${packaging_out}/changelog.Debian.gz)
add_custom_target(yzicon_packaging_files ALL DEPENDS ${packaging_outputs})

set(packages convert)
set(package_name_convert yzicon-convert)
if(TARGET yzicon)
  list(APPEND packages program)
  set(package_name_program yzicon)
endif()
foreach(component ${packages})
  install(FILES ${packaging_dir}/copyright ${packaging_out}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package_name_${component}} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME yzicon)
set(CPACK_PACKAGE_VENDOR "The yzicon developers")
set(CPACK_PACKAGE_CONTACT "yzicon developers <yzicon@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${YZICON_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${packages})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SOURCE yzicon)
# The libraries each package needs are read off its binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_CONVERT_PACKAGE_NAME yzicon-convert)
file(READ ${packaging_dir}/yzicon-convert.description CPACK_DEBIAN_CONVERT_DESCRIPTION)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME yzicon)
file(READ ${packaging_dir}/yzicon.description CPACK_DEBIAN_PROGRAM_DESCRIPTION)
# The window's text is Chinese, and Qt's own dialogs take their words from
# its translations.
# The converter's package holds the SVG drawing child the program starts too.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS
    "fonts-noto-cjk, qt6-translations-l10n, yzicon-convert (= ${PROJECT_VERSION}-${YZICON_DEBIAN_REVISION})")

include(CPack)
