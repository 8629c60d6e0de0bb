# What `cmake --install` puts where: the converter always, and the program
# when it is built, each in the component of its own Debian package. The
# rest of what the packages hold (man pages, desktop entry, licences) is in
# packaging/packaging.cmake; the application icon in resources/app_icon.cmake.
include(GNUInstallDirs)

install(TARGETS yzicon-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT convert)
# The SVG drawing child, which both programs start and look for there
# (imaging/svg_child_posix.cpp): it goes with the converter, and the
# program's package depends on the converter's.
if(TARGET yzicon-draw-svg)
  install(TARGETS yzicon-draw-svg RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/yzicon COMPONENT convert)
endif()

if(TARGET yzicon)
  install(TARGETS yzicon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
endif()
