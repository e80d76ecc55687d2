#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "shell/app.h"
#include "shell/app_info_service.h"
#include "shell/key_value_store.h"
#include "shell/opener_service.h"
#include "support/temp_dir.h"

namespace dovrel::shell {
namespace {

struct Outcome {
  bool ok = false;
  nlohmann::json value;
};

Outcome call(Service& service, std::string op, nlohmann::json args = nlohmann::json::object(),
             const std::vector<std::string>* scope = nullptr) {
  Outcome outcome;
  bool answered = false;
  auto answer = std::make_shared<Answer>([&](bool ok, std::string text) {
    answered = true;
    outcome = {ok, nlohmann::json::parse(text)};
  });
  service.call({std::move(op), std::move(args), scope, std::move(answer)});
  EXPECT_TRUE(answered);
  return outcome;
}

TEST(AppInfoService, ReportsTheIdentity) {
  AppInfoService service({"Dovrel", "1.0.5", "com.dovrel.app"});
  EXPECT_EQ(call(service, "name").value, "Dovrel");
  EXPECT_EQ(call(service, "version").value, "1.0.5");
  EXPECT_EQ(call(service, "identifier").value, "com.dovrel.app");
  EXPECT_EQ(call(service, "shell_version").value, std::string(kShellVersion));
  Outcome out = call(service, "register_listener");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.value, "plugin:app|register_listener is not available on this platform");
}

TEST(OpenerService, OpensOnlyAddressesWithinItsScope) {
  const std::vector<std::string> scope{"mailto:*", "tel:*", "http://*", "https://*"};
  std::vector<std::string> launched;
  OpenerService opener([&](const std::string& url) -> Status {
    launched.push_back(url);
    if (url.starts_with("tel:")) return Error("Failed to open tel:1: no handler");
    return {};
  });
  EXPECT_EQ(call(opener, "open_url", {{"url", "https://example.com/a"}}, &scope).value, nullptr);
  EXPECT_TRUE(call(opener, "open_url", {{"url", "mailto:a@b.c"}, {"with", nullptr}}, &scope).ok);
  Outcome out = call(opener, "open_url", {{"url", "tel:1"}}, &scope);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.value, "Failed to open tel:1: no handler");

  struct {
    nlohmann::json args;
    const char* text;
  } refused[] = {
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "/etc/passwd"}}, "Not allowed to open url /etc/passwd"},
      {{{"url", "https://x"}, {"with", "firefox"}},
       "Opening with a named application is not available on this platform"},
      {{{"path", "https://x"}}, "Missing text argument `url`"},
  };
  for (const auto& c : refused) {
    out = call(opener, "open_url", c.args, &scope);
    EXPECT_FALSE(out.ok) << c.args;
    EXPECT_EQ(out.value, c.text) << c.args;
  }
  out = call(opener, "open_url", {{"url", "https://example.com"}}, nullptr);  // no scope at all
  EXPECT_FALSE(out.ok);
  out = call(opener, "reveal_item_in_dir", {{"path", "/tmp"}}, &scope);
  EXPECT_EQ(out.value, "plugin:opener|reveal_item_in_dir is not available on this platform");
  EXPECT_EQ(launched, (std::vector<std::string>{"https://example.com/a", "mailto:a@b.c", "tel:1"}));
}

class KeyValueStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    attach_fresh();
  }

  void attach_fresh() {
    store = std::make_unique<KeyValueStoreService>();
    App app("kv.test");
    store->attach(app);
  }

  std::int64_t load(const std::string& path) {
    Outcome out = call(*store, "load", {{"path", path}});
    EXPECT_TRUE(out.ok) << out.value;
    return out.value.get<std::int64_t>();
  }

  const testing_support::TempDir home{"dovrel-kv"};
  const std::filesystem::path& root = home.path();
  std::unique_ptr<KeyValueStoreService> store;
};

TEST_F(KeyValueStoreTest, KeepsValuesInAFileBelowTheDataDirectory) {
  std::int64_t rid = load("settings.json");
  EXPECT_EQ(call(*store, "load", {{"path", "settings.json"}}).value, rid);
  EXPECT_EQ(call(*store, "get_store", {{"path", "settings.json"}}).value, rid);
  EXPECT_TRUE(call(*store, "get_store", {{"path", "other.json"}}).value.is_null());

  EXPECT_TRUE(call(*store, "set", {{"rid", rid}, {"key", "lang"}, {"value", "ar"}}).ok);
  EXPECT_TRUE(call(*store, "set", {{"rid", rid}, {"key", "n"}, {"value", 3}}).ok);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "lang"}}).value,
            nlohmann::json({"ar", true}));
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "x"}}).value,
            nlohmann::json({nullptr, false}));
  EXPECT_EQ(call(*store, "has", {{"rid", rid}, {"key", "n"}}).value, true);
  EXPECT_EQ(call(*store, "length", {{"rid", rid}}).value, 2);
  EXPECT_EQ(call(*store, "keys", {{"rid", rid}}).value, nlohmann::json({"lang", "n"}));
  EXPECT_EQ(call(*store, "entries", {{"rid", rid}}).value,
            nlohmann::json::parse(R"([["lang","ar"],["n",3]])"));

  std::ifstream in(root / "kv.test" / "settings.json");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), R"({"lang":"ar","n":3})");

  attach_fresh();  // a new start reads what the last one wrote
  rid = load("settings.json");
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "n"}}).value, nlohmann::json({3, true}));
  EXPECT_EQ(call(*store, "delete", {{"rid", rid}, {"key", "n"}}).value, true);
  EXPECT_EQ(call(*store, "delete", {{"rid", rid}, {"key", "n"}}).value, false);
  EXPECT_TRUE(call(*store, "clear", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*store, "length", {{"rid", rid}}).value, 0);
}

TEST_F(KeyValueStoreTest, ReloadReadsTheFileAgain) {
  std::int64_t rid = load("a.json");
  EXPECT_TRUE(call(*store, "set", {{"rid", rid}, {"key", "k"}, {"value", 1}}).ok);
  std::ofstream(root / "kv.test" / "a.json") << R"({"k":2})";
  EXPECT_TRUE(call(*store, "reload", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "k"}}).value, nlohmann::json({2, true}));
}

TEST_F(KeyValueStoreTest, RefusesPathsOutsideTheDataDirectoryAndUnknownStores) {
  for (const char* path : {"../escape.json", "/tmp/abs.json", "a/../../b.json", "", "dir/"}) {
    Outcome out = call(*store, "load", {{"path", path}});
    EXPECT_FALSE(out.ok) << path;
    EXPECT_EQ(out.value, std::string("Invalid store path: ") + path);
  }
  EXPECT_FALSE(std::filesystem::exists(root / "escape.json"));
  Outcome out = call(*store, "get", {{"rid", 99}, {"key", "k"}});
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.value, "Store 99 is not loaded");
  EXPECT_FALSE(call(*store, "set", {{"rid", load("b.json")}}).ok);  // no key
}

TEST_F(KeyValueStoreTest, ACorruptFileIsReportedNotReplaced) {
  std::filesystem::create_directories(root / "kv.test");
  std::ofstream(root / "kv.test" / "bad.json") << "[1,";
  Outcome out = call(*store, "load", {{"path", "bad.json"}});
  EXPECT_FALSE(out.ok);
  EXPECT_NE(out.value.get<std::string>().find("is not a JSON object"), std::string::npos);
}

}  // namespace
}  // namespace dovrel::shell
