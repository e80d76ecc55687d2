// Changes made to the database outside the program, seen through the real start and the
// command channel: a change to any sealed column (or a row added or removed) is found at the
// next start, counted once per start, and every change to contracts is refused for the run
// while reads go on; a change to any other column passes unnoticed. The showroom tool refuses
// to reseal what was tampered with.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "commands/contracts/database.h"
#include "contracts/store_fixture.h"
#include "db/sqlite.h"
#include "reliability/contract_args.h"
#include "reliability/driver_process.h"
#include "support/raw_query.h"

namespace dovrel::reliability {
namespace {

using dovrel::testing::TempDir;
using nlohmann::json;

// The tests compare the whole of stderr with this text plus the count line, so one extra word
// printed at start fails them.
constexpr std::string_view kWarning =
    "WARNING: Database integrity check failed! Data may have been tampered with.\n";
// The message stands in quotes because the driver prints a rejection as JSON text. It has no
// newline, since lines_of strips it.
constexpr std::string_view kRefused =
    "reject \"Database integrity check failed. Please contact support.\"";

// Counts only text that ends in a newline, so "a\nb" gives just "a". An answer cut off before its
// newline therefore shows up as a missing line in the size checks.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Builds one registered home with two contracts through the real tool and driver, then keeps the
// database bytes. Each case puts those bytes back before making its own change, so the cases in a
// loop do not build on one another.
class Tampering : public ::testing::Test {
 protected:
  // Registration comes first and the two creates follow in one driver run, which gives contracts 1
  // and 2 that the SQL in the tests names by id. A failed ASSERT here keeps the test body from
  // running.
  void SetUp() override {
    ASSERT_EQ(tool({"register", "--name", "Al-Noor", "--address", "Baghdad"}).exit_code, 0);
    auto made = run_driver({home_step(), "start", create("one"), create("two")}, work_.path());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // Only the main file is copied, so this relies on the finished driver having left nothing
    // behind in the -wal file.
    clean_ = read_file(data_ / "contracts.db");
  }

  std::string home_step() const { return "home " + home_.string(); }
  static std::string create(std::string_view tag) {
    return "call create_contract " + json{{"contract", contract_args(tag)}}.dump();
  }
  Finished tool(const std::vector<std::string>& args) {
    return run_showroom_tool(args, home_, work_.path());
  }

  // The database as set up, then `sql` run on it from outside.
  void change_outside(std::string_view sql) {
    // A -wal file left by the previous case could be replayed over the restored bytes and bring
    // back pages from that case. Removing a file that is not there is no error.
    std::filesystem::remove(data_ / "contracts.db-wal");
    std::filesystem::remove(data_ / "contracts.db-shm");
    write_file(data_ / "contracts.db", clean_);
    // Without SQLITE_OPEN_CREATE a missing file fails here instead of becoming a new empty
    // database. The script runs as plain SQL, so the stored seal stays as it was.
    auto conn = db::Connection::open(data_ / "contracts.db", SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(conn.has_value());
    auto done = conn->execute_script(sql);
    ASSERT_TRUE(done.has_value()) << done.error();
  }

  // Leaves out tamper_count, which grows at every start. The hash and its time together show
  // whether the seal was written again, even with the same hash.
  std::string seal_row() {
    auto conn = open_database(data_);
    return testing_support::raw_text(*conn, "SELECT hash || ' ' || updated_at FROM db_integrity");
  }

  // The order of these members matters: home_ is built from work_, and data_ from home_.
  TempDir work_;
  std::filesystem::path home_ = work_.path() / "home";
  std::filesystem::path data_ = home_ / "com.dovrel.app";
  std::string clean_;
};

TEST_F(Tampering, EveryChangeToASealedColumnIsFoundAndRefusesChangesForTheRun) {
  json change = contract_args("changed");
  // Contract 1 exists from SetUp, except in the case that deletes it. That case expects the same
  // refusal, so the answer must not depend on finding the row.
  change["id"] = 1;
  const std::vector<std::string> session = {
      home_step(),
      "start",
      create("three"),
      "call update_contract " + json{{"contract", change}}.dump(),
      "call delete_contract {\"id\":1}",
      "call get_contracts_list {\"offset\":0,\"limit\":10}",
      "call get_contract {\"id\":2}",
      "call get_next_serial",
  };
  // Contract 2 survives every entry, because the session reads it back afterwards. The second name
  // differs from the registered one only by a trailing space, and the showroom_id entry first adds
  // a showroom for the contract to move to.
  const char* const changes[] = {
      "UPDATE showrooms SET hwid = 'another-machine'",
      "UPDATE showrooms SET name = 'Al-Noor '",
      "UPDATE showrooms SET address = 'Basra'",
      "UPDATE contracts SET serial_number = 7 WHERE id = 1",
      "INSERT INTO showrooms (hwid, name, address) VALUES ('x', 'y', 'z');"
      "UPDATE contracts SET showroom_id = 2 WHERE id = 2",
      "UPDATE contracts SET vehicle_chassis_no = 'CH-other' WHERE id = 2",
      "UPDATE contracts SET total_amount = total_amount + 0.5 WHERE id = 1",
      "UPDATE contracts SET paid_amount = 0 WHERE id = 2",
      "UPDATE contracts SET remaining_amount = 1 WHERE id = 1",
      "DELETE FROM contracts WHERE id = 1",
      "INSERT INTO contracts SELECT 9, 9, showroom_id, legal_owner_name, seller_name, "
      "seller_id_number, seller_id_issuing_place, seller_phone, seller_address, buyer_name, "
      "buyer_id_number, buyer_id_issuing_place, buyer_phone, buyer_address, "
      "vehicle_registration_no, vehicle_category, vehicle_type, vehicle_model, vehicle_color, "
      "vehicle_engine_no, vehicle_chassis_no, total_amount, paid_amount, remaining_amount, "
      "created_at, updated_at FROM contracts WHERE id = 2",
  };
  for (const char* sql : changes) {
    SCOPED_TRACE(sql);
    // An ASSERT inside change_outside returns only from that function, so this wrapper is what
    // stops the test when the change could not be made.
    ASSERT_NO_FATAL_FAILURE(change_outside(sql));
    // Read after the outside change and before the first start, so that the later comparison
    // covers the three starts' and the tool's chance to renew it.
    const std::string seal = seal_row();

    auto run = run_driver(session, work_.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The restored file carries no earlier count, so each case begins again at 1.
    EXPECT_EQ(run.err, std::string(kWarning) + "Tamper attempt count: 1\n");
    const auto lines = lines_of(run.out);
    // Eight steps give seven lines, because the home step prints nothing.
    ASSERT_EQ(lines.size(), 7u) << run.out;
    EXPECT_EQ(lines[0], "started tampered=1");
    EXPECT_EQ(lines[1], kRefused);
    EXPECT_EQ(lines[2], kRefused);
    EXPECT_EQ(lines[3], kRefused);
    EXPECT_TRUE(lines[4].starts_with("resolve {\"contracts\":[{")) << lines[4];
    EXPECT_TRUE(lines[5].starts_with("resolve {\"id\":2,")) << lines[5];
    EXPECT_TRUE(lines[6].starts_with("resolve ")) << lines[6];

    // The count grows by one at every start; the tool will not reseal; nothing renewed it.
    auto again = run_driver({home_step(), "start"}, work_.path());
    EXPECT_EQ(again.out, "started tampered=1\n");
    EXPECT_EQ(again.err, std::string(kWarning) + "Tamper attempt count: 2\n");
    // Uses the same name and address that SetUp registered successfully, so the refusal comes from
    // the state of the database and not from the values.
    auto reseal = tool({"register", "--name", "Al-Noor", "--address", "Baghdad"});
    EXPECT_EQ(reseal.exit_code, 1);
    EXPECT_EQ(reseal.err,
              "dovrel-showroom: The database integrity check failed, so the showroom cannot be "
              "registered. Please contact support.\n");
    EXPECT_EQ(seal_row(), seal);
    // The count is 3 and not 4, which shows that the refused tool run in between was not counted
    // as a start.
    auto third = run_driver({home_step(), "start"}, work_.path());
    EXPECT_EQ(third.err, std::string(kWarning) + "Tamper attempt count: 3\n");
  }
  std::cout << fmt::format("[ figures ] tampering: {} sealed changes found\n", std::size(changes));
}

TEST_F(Tampering, ChangesToUnsealedColumnsPassUnnoticed) {
  const char* const changes[] = {
      "UPDATE contracts SET legal_owner_name = 'x'",
      "UPDATE contracts SET seller_name = 'x', seller_id_number = 'x', "
      "seller_id_issuing_place = 'x', seller_phone = 'x', seller_address = 'x'",
      "UPDATE contracts SET buyer_name = 'x', buyer_id_number = 'x', buyer_id_issuing_place = "
      "'x', buyer_phone = 'x', buyer_address = 'x'",
      "UPDATE contracts SET vehicle_registration_no = 'x', vehicle_category = 'taxi', "
      "vehicle_type = 'x', vehicle_model = 'x', vehicle_color = 'x', vehicle_engine_no = 'x'",
      "UPDATE contracts SET created_at = '2000-01-01 00:00:00', updated_at = '2000-01-01 "
      "00:00:00'",
      "UPDATE showrooms SET created_at = '2000-01-01 00:00:00'",
  };
  for (const char* sql : changes) {
    SCOPED_TRACE(sql);
    ASSERT_NO_FATAL_FAILURE(change_outside(sql));
    // Creating a contract shows that changes are still accepted, not merely that the start was
    // quiet. With two contracts from SetUp, the new one gets id 3 and serial 3.
    auto run = run_driver({home_step(), "start", create("three")}, work_.path());
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "started tampered=0");
    EXPECT_TRUE(lines[1].starts_with("resolve {\"id\":3,\"serial_number\":3,")) << lines[1];
  }
  std::cout << fmt::format("[ figures ] tampering: {} unsealed changes passed\n",
                           std::size(changes));
}

}  // namespace
}  // namespace dovrel::reliability
