# The application icon at every size the desktop's icon theme lists, drawn
# by our own engine from our own artwork (make_app_icon.cpp). The windows
# carry all of them (built into yzicon_program, under :/app-icon/); the theme
# gets them as PNG, which it reads and ICO it does not.
# Included where yzicon_program is defined.
include(GNUInstallDirs)
set(app_icon_sizes 16 24 32 48 64 128 256)
set(app_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/app-icon)

add_executable(yzicon_make_app_icon ${CMAKE_CURRENT_LIST_DIR}/make_app_icon.cpp)
target_link_libraries(yzicon_make_app_icon PRIVATE yzicon_icon)
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_executable(yzicon_app_icon_png ${CMAKE_CURRENT_LIST_DIR}/app_icon_png.cpp)
target_link_libraries(yzicon_app_icon_png PRIVATE Qt6::Gui)

set(app_icon_icos)
set(app_icon_pngs)
foreach(size ${app_icon_sizes})
  set(ico ${app_icon_dir}/yzicon-${size}.ico)
  set(png ${app_icon_dir}/yzicon-${size}.png)
  add_custom_command(OUTPUT ${ico}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${app_icon_dir}
    COMMAND yzicon_make_app_icon ${size} ${ico}
    DEPENDS yzicon_make_app_icon
    COMMENT "Drawing the ${size}x${size} application icon")
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:yzicon_app_icon_png> ${ico} ${png}
    DEPENDS yzicon_app_icon_png ${ico}
    COMMENT "Writing the ${size}x${size} application icon as PNG")
  list(APPEND app_icon_icos ${ico})
  list(APPEND app_icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME yzicon.png COMPONENT program)
endforeach()
add_custom_target(yzicon_app_icon_theme ALL DEPENDS ${app_icon_pngs})

qt_add_resources(yzicon_program yzicon_app_icons
  PREFIX /app-icon
  BASE ${app_icon_dir}
  FILES ${app_icon_icos})
