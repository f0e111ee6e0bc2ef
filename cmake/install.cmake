# What `cmake --install` puts under the prefix, and the .deb CPack makes of
# it: the four programs in bin/, the data they read in share/vorkan/ (found
# beside the installed program, never in the source tree), and the systemd
# units of the server and the relay.
include(GNUInstallDirs)

foreach(program vorkan vorkan-server vorkan-relay vorkan-admin)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/audio/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorkan/audio
        FILES_MATCHING PATTERN "*.wav")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ads/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vorkan/ads
        FILES_MATCHING PATTERN "*.json" PATTERN "*.png")

# The units name the programs by the prefix given at install time (--prefix,
# or /usr inside the .deb), so they are written then.
install(CODE "set(VORKAN_UNIT_TEMPLATES \"${PROJECT_SOURCE_DIR}/server/systemd\")")
install(CODE [[
  set(VORKAN_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
  foreach(unit vorkan-server.service vorkan-relay.service)
    set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/systemd/system/${unit}")
    message(STATUS "Installing: ${target}")
    configure_file("${VORKAN_UNIT_TEMPLATES}/${unit}.in" "${target}" @ONLY)
  endforeach()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorkan)
set(CPACK_PACKAGE_VENDOR "Vorkan")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Vorkan river-boat game with its backend servers and room relay")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorkan operators <ops@vorkan.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata, fonts-dejavu-core, fonts-hosny-amiri")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
