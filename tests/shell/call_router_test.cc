/*
 * Sends JSON messages through a CallRouter and checks who receives them and what answer comes
 * back. A plain command goes to the dispatcher lambda of the fixture, while
 * plugin:service|operation goes to a registered service if the grant table allows it for the
 * calling window. The dispatcher and the service record what reaches them, so a refusal is checked
 * both by its text and by the empty records. Answers are JSON text, which is why error strings
 * carry their own quotes.
 */
#include "shell/call_router.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dovrel::shell {
namespace {

struct Outcome {
  bool answered = false;
  bool ok = false;
  std::string text;
};

// Writes the answer into `outcome` by reference, so the Answer must not fire after that object is
// gone. A second answer fails the test. The name "test" appears in the text of a call that ends
// unanswered.
std::shared_ptr<Answer> answer_into(Outcome& outcome) {
  return std::make_shared<Answer>(
      [&outcome](bool ok, std::string text) {
        EXPECT_FALSE(outcome.answered) << "answered twice";
        outcome = {true, ok, std::move(text)};
      },
      "test");
}

class RecordingService : public Service {
 public:
  std::string_view name() const override { return "rec"; }
  void call(ServiceCall call) override {
    // Recorded before anything can throw, so `calls` also counts calls that fail on their
    // arguments.
    calls.push_back(call.operation);
    // Looking up a string key in a JSON array throws, which lets a test send [1] to make the
    // service fail.
    if (call.args.is_array()) (void)call.args.at("key");  // throws: wrong argument shape
    last_args = call.args;
    last_scope = call.scope ? *call.scope : std::vector<std::string>{};
    call.answer->resolve_value(nlohmann::json{{"op", call.operation}});
  }
  std::vector<std::string> calls;
  nlohmann::json last_args;
  std::vector<std::string> last_scope;
};

class CallRouterTest : public testing::Test {
 protected:
  CallRouterTest() {
    // The second set grants an operation of a service that is never added, so a call can pass the
    // grants and still find no service. This body runs after the router was built from the still
    // empty `grants`, so the tests rely on the router seeing the table filled here.
    grants = *resolve_capabilities({{"rec:default", "rec", {"go"}, {}, {"https://*"}},
                                    {"gone:default", "gone", {"op"}, {}, {}}},
                                   {{"cap", {"main"}, true, {"rec:default", "gone:default"}}});
    router.add_service(service);
  }

  Outcome route(std::string_view message, CallOrigin origin = {"main", true}) {
    Outcome outcome;
    router.route(message, origin, answer_into(outcome));
    return outcome;
  }

  std::vector<std::string> dispatched;
  GrantTable grants;
  StateRegistry state;
  RecordingService service;
  // Declared after the members it is built from, so they exist before it and are destroyed after
  // it.
  CallRouter router{grants,
                    [this](Invoke& call) {
                      dispatched.push_back(call.command);
                      EXPECT_EQ(call.state, &state);
                      if (call.command == "known") {
                        call.resolve(call.args.dump());
                        return true;
                      }
                      if (call.command == "failing") {
                        call.reject("\"No showroom registered.\"");
                        return true;
                      }
                      if (call.command == "silent") return true;  // handled, never answered
                      if (call.command == "throwing") throw std::runtime_error("boom");
                      // False means the command is unknown, and the router then answers that it
                      // was not found.
                      return false;
                    },
                    state};
};

TEST_F(CallRouterTest, DeliversOwnCommandsToTheDispatcherWithParsedArgs) {
  Outcome out = route(R"({"cmd":"known","args":{"b":2,"a":[1,2.5]}})");
  EXPECT_TRUE(out.ok);
  // The JSON library keeps object keys sorted, so b and a come back as a and b. A message without
  // args, as in the last call, gives an empty object.
  EXPECT_EQ(out.text, R"({"a":[1,2.5],"b":2})");
  out = route(R"({"cmd":"failing","args":{}})");
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.text, "\"No showroom registered.\"");
  out = route(R"({"cmd":"known"})");
  EXPECT_EQ(out.text, "{}");
}

TEST_F(CallRouterTest, UnhandledCommandIsRejectedAsNotFound) {
  Outcome out = route(R"({"cmd":"nope","args":{}})");
  ASSERT_TRUE(out.answered);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.text, "\"Command nope not found\"");
  EXPECT_EQ(dispatched, std::vector<std::string>{"nope"});
}

TEST_F(CallRouterTest, HandledButUnansweredCallStillRejects) {
  Outcome out = route(R"({"cmd":"silent","args":{}})");
  ASSERT_TRUE(out.answered);
  EXPECT_FALSE(out.ok);
  // The name here is the one answer_into() gave the Answer, not the command silent.
  EXPECT_EQ(out.text, "\"Command test ended without an answer\"");
}

TEST_F(CallRouterTest, CommandThatThrowsIsRejectedAndTheRouterGoesOn) {
  Outcome out = route(R"({"cmd":"throwing","args":{}})");
  ASSERT_TRUE(out.answered);
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.text, "\"Command throwing failed: boom\"");
  EXPECT_TRUE(route(R"({"cmd":"known","args":{}})").ok);
}

TEST_F(CallRouterTest, ServiceThatThrowsOnItsArgumentsIsRejected) {
  Outcome out = route(R"({"cmd":"plugin:rec|go","args":[1]})");
  ASSERT_TRUE(out.answered);
  EXPECT_FALSE(out.ok);
  // Only the start is compared, since the rest is the JSON library's own error text.
  EXPECT_TRUE(out.text.starts_with("\"Command plugin:rec|go failed: ")) << out.text;
}

TEST_F(CallRouterTest, GrantedServiceOperationReachesItsServiceWithScope) {
  Outcome out = route(R"({"cmd":"plugin:rec|go","args":{"url":"https://x"}})");
  EXPECT_TRUE(out.ok);
  EXPECT_EQ(out.text, R"({"op":"go"})");
  EXPECT_EQ(service.last_args["url"], "https://x");
  EXPECT_EQ(service.last_scope, std::vector<std::string>{"https://*"});
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(CallRouterTest, ServiceCallsOutsideTheTableAreRefused) {
  // In order: an operation not granted, a service not granted, a name without the | separator, and
  // a granted operation whose service was not added. The window name sits in quotes inside a JSON
  // string, so the expected text holds escaped quotes.
  struct {
    const char* message;
    const char* text;
  } cases[] = {
      {R"({"cmd":"plugin:rec|stop"})",
       "\"Command plugin:rec|stop not allowed on window \\\"main\\\"\""},
      {R"({"cmd":"plugin:other|go"})",
       "\"Command plugin:other|go not allowed on window \\\"main\\\"\""},
      {R"({"cmd":"plugin:rec"})", "\"Command plugin:rec not found\""},
      {R"({"cmd":"plugin:gone|op"})", "\"plugin:gone|op is not available on this platform\""},
  };
  for (const auto& c : cases) {
    Outcome out = route(c.message);
    EXPECT_FALSE(out.ok) << c.message;
    EXPECT_EQ(out.text, c.text) << c.message;
  }
  EXPECT_TRUE(service.calls.empty());
  EXPECT_TRUE(dispatched.empty());
}

TEST_F(CallRouterTest, PagesFromOtherOriginsOrWindowsAreGrantedNothing) {
  // A page from another origin is refused even the application's own commands, which need no row
  // in the grant table.
  Outcome out = route(R"({"cmd":"known","args":{}})", {"main", false});
  EXPECT_FALSE(out.ok);
  out = route(R"({"cmd":"plugin:rec|go","args":{}})", {"main", false});
  EXPECT_FALSE(out.ok);
  out = route(R"({"cmd":"plugin:rec|go","args":{}})", {"second", true});
  EXPECT_FALSE(out.ok);
  EXPECT_TRUE(dispatched.empty());
  EXPECT_TRUE(service.calls.empty());
}

TEST_F(CallRouterTest, MalformedMessagesAreRejected) {
  for (const char* message : {"", "not json", "[]", R"({"args":{}})", R"({"cmd":5})"}) {
    Outcome out = route(message);
    ASSERT_TRUE(out.answered) << message;
    EXPECT_FALSE(out.ok) << message;
    EXPECT_EQ(out.text, "\"Malformed command call\"") << message;
  }
}

}  // namespace
}  // namespace dovrel::shell
