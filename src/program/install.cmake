# What `cmake --install` puts where: the converter always, and the program
# when it is built, each in the component of its own Debian package. The
# rest of what the packages hold (man pages, desktop entry, licences) is in
# packaging/packaging.cmake; the application icon in resources/app_icon.cmake.
include(GNUInstallDirs)

install(TARGETS yzicon-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT convert)

if(TARGET yzicon)
  install(TARGETS yzicon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
endif()
