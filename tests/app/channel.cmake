dovrel_test(channel_tests ${CMAKE_CURRENT_LIST_DIR}/channel_test.cc)
target_link_libraries(channel_tests PRIVATE dovrel_channel)
