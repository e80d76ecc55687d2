# Database, queries and the contract commands. The write commands renew the integrity seal;
# dovrel_services is defined later in the tree and resolved by name at generate time.
target_sources(dovrel_contracts PRIVATE
  database.cc
  contract_queries.cc
  read_commands.cc
  write_commands.cc
)
target_link_libraries(dovrel_contracts PUBLIC dovrel_services)
