dovrel_test(contract_json_tests ${CMAKE_CURRENT_LIST_DIR}/json_text_test.cc
                                ${CMAKE_CURRENT_LIST_DIR}/json_read_test.cc
                                ${CMAKE_CURRENT_LIST_DIR}/contract_json_test.cc)
target_link_libraries(contract_json_tests PRIVATE dovrel_contracts)
