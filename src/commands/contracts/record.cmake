target_sources(dovrel_contracts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/json_text.cc
                                        ${CMAKE_CURRENT_LIST_DIR}/json_read.cc
                                        ${CMAKE_CURRENT_LIST_DIR}/contract_json.cc
                                        ${CMAKE_CURRENT_LIST_DIR}/showroom_query.cc)
