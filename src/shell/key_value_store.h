// The key-value store service: named stores of JSON values, each kept in a JSON file below the
// application's data directory and written back after every change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "common/result.h"
#include "shell/service.h"

namespace dovrel::shell {

class KeyValueStoreService : public Service {
 public:
  std::string_view name() const override { return "store"; }
  // Takes the application's data directory; without one every store path is refused.
  void attach(App& app) override;
  // A store's `path` is relative and stays inside the data directory (no "..", no trailing
  // "/"); loading the same path again gives the same resource id. A change is answered only
  // once its file has been written back, through a temporary file and a rename.
  void call(ServiceCall call) override;

 private:
  struct Store {
    std::filesystem::path file;
    nlohmann::json values = nlohmann::json::object();
  };

  Result<std::filesystem::path> resolve(const nlohmann::json& args) const;
  Result<Store*> store_of(const nlohmann::json& args);

  std::optional<std::filesystem::path> directory_;
  std::map<std::int64_t, Store> stores_;  // by resource id
  std::int64_t next_id_ = 1;
};

}  // namespace dovrel::shell
