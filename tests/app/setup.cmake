dovrel_test(setup_tests ${CMAKE_CURRENT_LIST_DIR}/setup_app_test.cc)
target_link_libraries(setup_tests PRIVATE dovrel_setup)
target_include_directories(setup_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
