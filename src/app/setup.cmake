# The start-up hook, and the showroom tool that shares its way into the data directory.
add_library(dovrel_setup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_data_setup.cc
  ${CMAKE_CURRENT_LIST_DIR}/setup_app.cc)
target_link_libraries(dovrel_setup PUBLIC dovrel_contracts dovrel_services dovrel_shell_core)

add_library(dovrel_showroom STATIC ${CMAKE_CURRENT_LIST_DIR}/showroom_registration.cc)
target_link_libraries(dovrel_showroom PUBLIC dovrel_services dovrel_db)

add_executable(dovrel-showroom ${CMAKE_CURRENT_LIST_DIR}/showroom_tool_main.cc)
target_link_libraries(dovrel-showroom PRIVATE dovrel_showroom dovrel_setup)
