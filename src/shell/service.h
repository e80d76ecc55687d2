// A service of the shell: a named set of operations that pages call as "plugin:NAME|OP".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dovrel::shell {

class App;

// One answer to one call. Answers once; later answers are dropped. If it is destroyed
// unanswered, the call is rejected, so a page's promise never hangs on a lost answer. The sink
// runs on the thread that answers; the shell's services answer on the main thread.
class Answer {
 public:
  using Sink = std::function<void(bool ok, std::string json_text)>;
  explicit Answer(Sink sink, std::string command = {});
  ~Answer();
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  void resolve(std::string json_text);
  void reject(std::string json_text);
  // Convenience forms: a JSON value, and an error sentence sent as a JSON string.
  void resolve_value(const nlohmann::json& value);
  void reject_text(std::string_view text);
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
  std::string command_;
};

// JSON text of `value`; invalid UTF-8 in strings is replaced rather than thrown on.
std::string to_json_text(const nlohmann::json& value);

struct ServiceCall {
  std::string operation;
  nlohmann::json args;
  // The address patterns the window's capability allows this service (may be empty).
  const std::vector<std::string>* scope = nullptr;
  std::shared_ptr<Answer> answer;
};

class Service {
 public:
  virtual ~Service() = default;
  // The name in "plugin:NAME|OP".
  virtual std::string_view name() const = 0;
  // Called on the main thread once the application exists, before any page loads.
  virtual void attach(App& /*app*/) {}
  // Serves one granted operation; answers now or later through `call.answer`.
  virtual void call(ServiceCall call) = 0;
  // Script put into the top frame of every page, in the shell's own script world, where it can
  // use `__dovrelNative(command, args)` (a promise of the reply). Empty for none.
  virtual std::string page_script() const { return {}; }
};

// The text of a granted operation this platform does not serve.
std::string unavailable_text(std::string_view service, std::string_view operation);

}  // namespace dovrel::shell
