# The program `dovrel`: configuration, start, and the pages embedded at build time.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${PROJECT_BINARY_DIR}/tools)

# Configuration and its thread: no window needed, so the unit tests link it directly.
add_library(dovrel_config STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_config.cc
  ${CMAKE_CURRENT_LIST_DIR}/config_thread.cc
  ${CMAKE_CURRENT_LIST_DIR}/window_icon.cc)
target_link_libraries(dovrel_config PUBLIC dovrel_shell_core)

set(DOVREL_WEB_DIST ${PROJECT_SOURCE_DIR}/web/dist CACHE PATH "The built pages to embed")

# The start; the executable that links it supplies `embedded_pages()`.
add_library(dovrel_start STATIC ${CMAKE_CURRENT_LIST_DIR}/run.cc)
target_link_libraries(dovrel_start PUBLIC dovrel_config dovrel_shell dovrel_setup dovrel_channel)

add_executable(dovrel ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(dovrel PRIVATE dovrel_start)
dovrel_page_table(dovrel ${DOVREL_WEB_DIST} dovrel embedded_pages)

include(GNUInstallDirs)
install(TARGETS dovrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/com.dovrel.app.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(icon 32x32 128x128)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${icon}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${icon}/apps RENAME com.dovrel.app.png)
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/128x128@2x.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME com.dovrel.app.png)
