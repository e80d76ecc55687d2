# Database, queries and the contract commands.
target_sources(dovrel_contracts PRIVATE
  database.cc
  contract_queries.cc
  read_commands.cc
)
