# The program's Debian package: the installer and the software update are the same file.
# The program, its resource bundle, forms and translations stay together in one folder, where the
# program looks for them beside itself; /usr/bin holds a link.
set(JEK_PACKAGE_NAME jek-configurator)
set(jek_libdir lib/${JEK_PACKAGE_NAME})

install(TARGETS jekcfg RUNTIME DESTINATION ${jek_libdir})
install(FILES ${PROJECT_BINARY_DIR}/app/jekcfgR.res DESTINATION ${jek_libdir})
install(DIRECTORY ${PROJECT_BINARY_DIR}/app/forms ${PROJECT_BINARY_DIR}/app/Language DESTINATION ${jek_libdir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/help/ DESTINATION ${jek_libdir})
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${jek_libdir}/jekcfg \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/jekcfg\" SYMBOLIC)")
install(FILES resources/package/${JEK_PACKAGE_NAME}.desktop DESTINATION share/applications)
install(FILES resources/package/${JEK_PACKAGE_NAME}.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES resources/package/README.Debian resources/package/copyright DESTINATION share/doc/${JEK_PACKAGE_NAME})
# Debian keeps the changelog and the manual page compressed, without a time stamp in the gzip header.
find_program(JEK_GZIP gzip REQUIRED)
set(jek_deb_version "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
if(PROJECT_VERSION_TWEAK)
  string(APPEND jek_deb_version ".${PROJECT_VERSION_TWEAK}")
else()
  string(APPEND jek_deb_version ".0")
endif()
set(JEK_DEB_VERSION "${jek_deb_version}-${JEK_REVISION}")
string(TIMESTAMP JEK_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(resources/package/changelog.Debian ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.Debian @ONLY)
foreach(jek_doc changelog.Debian jekcfg.1)
  set(jek_doc_src ${CMAKE_CURRENT_BINARY_DIR}/package/${jek_doc})
  if(jek_doc STREQUAL "jekcfg.1")
    set(jek_doc_src ${CMAKE_CURRENT_SOURCE_DIR}/resources/package/${jek_doc})
  endif()
  execute_process(COMMAND ${JEK_GZIP} -9n -c ${jek_doc_src}
                  OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/package/${jek_doc}.gz)
endforeach()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/changelog.Debian.gz DESTINATION share/doc/${JEK_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/jekcfg.1.gz DESTINATION share/man/man1)

# Identity for the updater: "BrandKey;ProductKey" from strings 100 and 101 of the bundle.
file(STRINGS resources/bundle/strings.txt jek_string100 REGEX "^100=")
file(STRINGS resources/bundle/strings.txt jek_string101 REGEX "^101=")
string(REGEX REPLACE "^100=[^;]*;[^;]*;([^;]*).*$" "\\1" jek_brand_key "${jek_string100}")
string(REGEX REPLACE "^101=[^;]*;[^;]*;([^;]*).*$" "\\1" jek_product_key "${jek_string101}")
set(JEK_INTERNAL_NAME "${jek_brand_key};${jek_product_key}")

# The software update installs through a helper of ours that pkexec runs as root; its polkit action
# names it, so the password prompt says what runs and with which package and version.
set(JEK_INSTALL_HELPER /usr/${jek_libdir}/jekcfg-install)
configure_file(resources/package/jekcfg-install.in ${PROJECT_BINARY_DIR}/package/jekcfg-install @ONLY)
configure_file(resources/package/com.jek.configurator.install.policy.in
               ${PROJECT_BINARY_DIR}/package/com.jek.configurator.install.policy @ONLY)
install(PROGRAMS ${PROJECT_BINARY_DIR}/package/jekcfg-install DESTINATION ${jek_libdir})
install(FILES ${PROJECT_BINARY_DIR}/package/com.jek.configurator.install.policy DESTINATION share/polkit-1/actions)

set(jek_tweak 0)
if(PROJECT_VERSION_TWEAK)
  set(jek_tweak ${PROJECT_VERSION_TWEAK})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${JEK_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "JEK")
set(CPACK_PACKAGE_CONTACT "JEK <support@jek.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# "a.b.c.d-r": the program's four version numbers and its revision.
set(CPACK_DEBIAN_PACKAGE_VERSION
    "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${jek_tweak}")
set(CPACK_DEBIAN_PACKAGE_RELEASE "${JEK_REVISION}")
set(CPACK_JEK_DEB_REVISION "${JEK_REVISION}")
set(CPACK_DEBIAN_FILE_NAME "${JEK_PACKAGE_NAME}_${CPACK_DEBIAN_PACKAGE_VERSION}-${JEK_REVISION}_amd64.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The HTTP, archive and crypto libraries are loaded at run time (update check, reading packages,
# digests), so the package tools do not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core, libcurl4 (>= 7.85.0), libarchive13, libssl3")
# The software update installs through pkexec; without it the program tells how to install by hand.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, pkexec")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configurator of JEK electrical installations")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Reads an installation from the field over the USB serial port of its
Interface, addresses and groups its modules, sets their parameters, builds
push and link automations, writes them back, watches live values, reads
alarms and upgrades firmware.
.
The serial port belongs to the group dialout: add your user to it
(adduser <user> dialout) and log in again before the first connection.")
set(CPACK_STRIP_FILES ON)
# CPack has no custom control fields: a script run after the package is built adds the identity.
set(CPACK_JEK_DEB_EXTRA_FIELDS "${CMAKE_CURRENT_BINARY_DIR}/jek-deb-fields.txt")
file(WRITE ${CPACK_JEK_DEB_EXTRA_FIELDS} "Jek-Internal-Name: ${JEK_INTERNAL_NAME}\n")
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebExtraFields.cmake)
include(CPack)
