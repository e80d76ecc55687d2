dovrel_test(contract_store_tests
  database_test.cc
  contract_queries_test.cc
  read_commands_test.cc
  write_commands_test.cc
)
target_link_libraries(contract_store_tests PRIVATE dovrel_contracts)
