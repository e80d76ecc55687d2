dovrel_test(setup_tests ${CMAKE_CURRENT_LIST_DIR}/setup_app_test.cc)
target_link_libraries(setup_tests PRIVATE dovrel_setup)
target_include_directories(setup_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)

dovrel_test(showroom_tool_tests ${CMAKE_CURRENT_LIST_DIR}/showroom_tool_test.cc)
target_link_libraries(showroom_tool_tests PRIVATE dovrel_setup dovrel_showroom)
target_include_directories(showroom_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(showroom_tool_tests
                           PRIVATE DOVREL_SHOWROOM_TOOL="$<TARGET_FILE:dovrel-showroom>")
add_dependencies(showroom_tool_tests dovrel-showroom)
