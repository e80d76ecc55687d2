#include "shell/key_value_store.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "shell/app.h"

namespace dovrel::shell {

namespace {

Result<nlohmann::json> read_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nlohmann::json::object();
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return Error(fmt::format("Failed to read store {}", file.string()));
  auto values = nlohmann::json::parse(text.str(), nullptr, false);
  if (values.is_discarded() || !values.is_object()) {
    return Error(fmt::format("Store file {} is not a JSON object", file.string()));
  }
  return values;
}

// Writes through a temporary file and a rename, so a crash leaves the old or the new file.
Status write_file(const std::filesystem::path& file, const nlohmann::json& values) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return Error(fmt::format("Failed to save store {}: {}", file.string(), ec.message()));
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << to_json_text(values);
    if (!out.flush()) return Error(fmt::format("Failed to save store {}", file.string()));
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) return Error(fmt::format("Failed to save store {}: {}", file.string(), ec.message()));
  return {};
}

Result<std::string> key_arg(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("key") || !args["key"].is_string()) {
    return Error("Missing text argument `key`");
  }
  return args["key"].get<std::string>();
}

}  // namespace

void KeyValueStoreService::attach(App& app) { directory_ = app.app_data_dir(); }

Result<std::filesystem::path> KeyValueStoreService::resolve(const nlohmann::json& args) const {
  if (!args.is_object() || !args.contains("path") || !args["path"].is_string()) {
    return Error("Missing text argument `path`");
  }
  std::string text = args["path"].get<std::string>();
  std::filesystem::path path(text);
  // A store lives inside the data directory: no absolute paths, no way up and out of it.
  bool inside = !text.empty() && path.is_relative() && !text.ends_with('/');
  for (const auto& part : path) inside = inside && part != "..";
  if (!inside) return Error(fmt::format("Invalid store path: {}", text));
  if (!directory_) return Error("No app data dir");
  return *directory_ / path;
}

Result<KeyValueStoreService::Store*> KeyValueStoreService::store_of(const nlohmann::json& args) {
  if (!args.is_object() || !args.contains("rid") || !args["rid"].is_number_integer()) {
    return Error("Missing integer argument `rid`");
  }
  auto it = stores_.find(args["rid"].get<std::int64_t>());
  if (it == stores_.end()) return Error(fmt::format("Store {} is not loaded", args["rid"].dump()));
  return &it->second;
}

void KeyValueStoreService::call(ServiceCall call) {
  const std::string& op = call.operation;
  Answer& answer = *call.answer;
  const nlohmann::json& args = call.args;

  if (op == "load" || op == "get_store") {
    auto file = resolve(args);
    if (!file) return answer.reject_text(file.error());
    for (const auto& [id, store] : stores_) {
      if (store.file == *file) return answer.resolve_value(id);
    }
    if (op == "get_store") return answer.resolve_value(nullptr);
    auto values = read_file(*file);
    if (!values) return answer.reject_text(values.error());
    std::int64_t id = next_id_++;
    stores_[id] = Store{*file, std::move(*values)};
    return answer.resolve_value(id);
  }

  auto store = store_of(args);
  if (!store) return answer.reject_text(store.error());
  nlohmann::json& values = (*store)->values;
  auto save = [&] {
    if (auto saved = write_file((*store)->file, values); !saved) {
      return answer.reject_text(saved.error());
    }
    answer.resolve_value(nullptr);
  };

  if (op == "set") {
    auto key = key_arg(args);
    if (!key) return answer.reject_text(key.error());
    values[*key] = args.contains("value") ? args["value"] : nlohmann::json();
    return save();
  }
  if (op == "get") {
    auto key = key_arg(args);
    if (!key) return answer.reject_text(key.error());
    bool has = values.contains(*key);
    return answer.resolve_value(
        nlohmann::json::array({has ? values[*key] : nlohmann::json(), has}));
  }
  if (op == "has") {
    auto key = key_arg(args);
    if (!key) return answer.reject_text(key.error());
    return answer.resolve_value(values.contains(*key));
  }
  if (op == "delete") {
    auto key = key_arg(args);
    if (!key) return answer.reject_text(key.error());
    bool erased = values.erase(*key) > 0;
    if (auto saved = write_file((*store)->file, values); !saved) {
      return answer.reject_text(saved.error());
    }
    return answer.resolve_value(erased);
  }
  if (op == "clear" || op == "reset") {  // no defaults are declared, so reset clears
    values = nlohmann::json::object();
    return save();
  }
  if (op == "keys" || op == "values" || op == "entries") {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [key, value] : values.items()) {
      if (op == "keys") out.push_back(key);
      if (op == "values") out.push_back(value);
      if (op == "entries") out.push_back(nlohmann::json::array({key, value}));
    }
    return answer.resolve_value(out);
  }
  if (op == "length") return answer.resolve_value(values.size());
  if (op == "reload") {
    auto fresh = read_file((*store)->file);
    if (!fresh) return answer.reject_text(fresh.error());
    values = std::move(*fresh);
    return answer.resolve_value(nullptr);
  }
  if (op == "save") return save();
  answer.reject_text(unavailable_text(name(), op));
}

}  // namespace dovrel::shell
