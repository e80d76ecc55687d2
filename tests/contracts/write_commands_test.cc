#include "commands/contracts/write_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <vector>

#include "commands/contracts/read_commands.h"
#include "services/db_integrity.h"
#include "services/secrets.h"
#include "store_fixture.h"
#include "support/raw_query.h"
#include "support/test_secrets.h"

namespace dovrel {
namespace {

using testing::add_showroom;
using testing::break_lock;
using testing::exec;
using testing::insert_contract_row;
using testing::open_relaxed_store;
using testing::open_store;
using testing::sample_contract;
using testing::TempDir;
using testing::with_conn;
using testing_support::raw_text;

constexpr const char* kTampered = "Database integrity check failed. Please contact support.";
constexpr const char* kLockError = "DB lock error: poisoned lock: another task failed inside";

// The seal needs the process-wide secrets.
void ensure_secrets() { ASSERT_TRUE(testing_support::ensure_secrets().has_value()); }

class WriteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ensure_secrets();
    open(open_store(dir_.path()), /*tampered=*/false);
    showroom_ =
        sql_id([](db::Connection& c) { return add_showroom(c, "hw-1", "Nour", "Baghdad"); });
  }

  void open(db::Connection conn, bool tampered) {
    state_.reset();
    state_ = std::make_unique<DbState>(std::move(conn), tampered);
  }

  template <class Fn>
  int64_t sql_id(Fn fn) {
    int64_t id = 0;
    with_conn(*state_, [&](db::Connection& c) { id = fn(c); });
    return id;
  }

  void sql(std::string_view text) {
    with_conn(*state_, [&](db::Connection& c) { exec(c, text); });
  }

  std::string query(std::string_view text) {
    std::string out;
    with_conn(*state_, [&](db::Connection& c) { out = raw_text(c, text); });
    return out;
  }

  // Replaces the seal with a mark that no renewal would write.
  void stale_seal() { sql("INSERT OR REPLACE INTO db_integrity (id, hash) VALUES (1, 'stale')"); }
  std::string seal() { return query("SELECT hash FROM db_integrity WHERE id = 1"); }
  std::string current_seal() {
    std::string out;
    with_conn(*state_, [&](db::Connection& c) { out = compute_db_hash(c); });
    return out;
  }
  // True when the stored seal was renewed over the current contents.
  bool renewed() { return seal() != "stale" && seal() == current_seal(); }

  std::string rows() { return query("SELECT CAST(COUNT(*) AS TEXT) FROM contracts"); }

  Contract create_ok(const Contract& c) {
    auto created = create_contract(*state_, c);
    EXPECT_TRUE(created.has_value()) << created.error();
    return created.value_or(Contract{});
  }

  TempDir dir_;
  std::unique_ptr<DbState> state_;
  int64_t showroom_ = 0;
};

TEST_F(WriteCommands, CreateStoresAndReturnsTheRecordAsReadBack) {
  stale_seal();
  Contract in = sample_contract("a");
  in.id = 77;  // everything the store assigns is ignored
  in.serial_number = 9;
  in.showroom_id = 5;
  in.showroom_name = "other";
  in.showroom_address = "elsewhere";
  in.created_at = "1999-01-01 00:00:00";
  in.updated_at = "1999-01-01 00:00:00";
  const Contract out = create_ok(in);

  Contract expected = sample_contract("a");
  expected.id = out.id;
  expected.serial_number = 1;
  expected.showroom_id = showroom_;
  expected.showroom_name = "Nour";
  expected.showroom_address = "Baghdad";
  ASSERT_TRUE(out.created_at.has_value());
  EXPECT_NE(*out.created_at, "1999-01-01 00:00:00");
  expected.created_at = out.created_at;
  expected.updated_at = out.created_at;
  EXPECT_EQ(out, expected);
  EXPECT_NE(out.id, 77);
  EXPECT_EQ(get_contract(*state_, *out.id).value(), out);
  EXPECT_TRUE(renewed());
}

TEST_F(WriteCommands, SerialNumbers) {
  EXPECT_EQ(get_next_serial(*state_).value(), 1);
  EXPECT_EQ(create_ok(sample_contract()).serial_number, 1);
  EXPECT_EQ(create_ok(sample_contract()).serial_number, 2);
  const Contract third = create_ok(sample_contract());
  EXPECT_EQ(third.serial_number, 3);
  EXPECT_EQ(get_next_serial(*state_).value(), 4);
  EXPECT_EQ(get_next_serial(*state_).value(), 4);  // nothing is reserved

  // Deleting the highest serial hands it out again (under a new id).
  ASSERT_TRUE(delete_contract(*state_, *third.id).has_value());
  const Contract again = create_ok(sample_contract());
  EXPECT_EQ(again.serial_number, 3);
  EXPECT_GT(*again.id, *third.id);

  // Deleting any other leaves a gap that is never filled.
  ASSERT_TRUE(delete_contract(*state_, 1).has_value());
  EXPECT_EQ(create_ok(sample_contract()).serial_number, 4);
  EXPECT_EQ(get_next_serial(*state_).value(), 5);
}

TEST_F(WriteCommands, NewestShowroomWinsAndKeepsItsOwnSequence) {
  create_ok(sample_contract());
  create_ok(sample_contract());
  const int64_t newer = sql_id([](db::Connection& c) {
    const int64_t id = add_showroom(c, "hw-2", "Second", "Basra");
    insert_contract_row(c, id, 7, sample_contract("old"));
    return id;
  });
  EXPECT_EQ(get_next_serial(*state_).value(), 8);
  const Contract created = create_ok(sample_contract());
  EXPECT_EQ(created.showroom_id, newer);
  EXPECT_EQ(created.serial_number, 8);
  EXPECT_EQ(created.showroom_name, "Second");

  const int64_t empty = sql_id([](db::Connection& c) { return add_showroom(c, "hw-3", "T", "E"); });
  EXPECT_EQ(get_next_serial(*state_).value(), 1);
  EXPECT_EQ(create_ok(sample_contract()).showroom_id, empty);
}

TEST_F(WriteCommands, NoShowroom) {
  sql("DELETE FROM showrooms");
  EXPECT_EQ(create_contract(*state_, sample_contract()).error(),
            "No showroom registered. Please register first.");
  EXPECT_EQ(get_next_serial(*state_).error(), "No showroom registered.");
  // Any failure of the showroom query gives the same texts.
  sql("DROP TABLE showrooms");
  EXPECT_EQ(create_contract(*state_, sample_contract()).error(),
            "No showroom registered. Please register first.");
  EXPECT_EQ(get_next_serial(*state_).error(), "No showroom registered.");
}

struct AmountCase {
  double total, paid, remaining;
  bool accepted;
};

TEST_F(WriteCommands, CreateRefusesNegativeAmountsOnly) {
  const std::vector<AmountCase> cases =
      {
          {0, 0, 0, true},       {-0.0, -0.0, -0.0, true},
          {100, 250, 999, true},  // not compared with each other; remaining kept as sent
          {1e300, 0.5, 0, true}, {-1, 0, 0, false},
          {0, -20, 0, false},    {0, 0, -0.01, false},
          {-1, -1, -1, false},
      };
  for (const AmountCase& c : cases) {
    stale_seal();
    const std::string before = rows();
    Contract in = sample_contract();
    in.total_amount = c.total;
    in.paid_amount = c.paid;
    in.remaining_amount = c.remaining;
    auto out = create_contract(*state_, in);
    if (c.accepted) {
      ASSERT_TRUE(out.has_value()) << out.error();
      EXPECT_EQ(out->total_amount, c.total);
      EXPECT_EQ(out->paid_amount, c.paid);
      EXPECT_EQ(out->remaining_amount, c.remaining);
      EXPECT_TRUE(renewed());
    } else {
      ASSERT_FALSE(out.has_value());
      EXPECT_EQ(out.error(), "Invalid amount: cannot be negative");
      EXPECT_EQ(rows(), before);
      EXPECT_EQ(seal(), "stale");
    }
  }
}

// Tampered before the lock, the lock before the amounts, the amounts before the showroom.
TEST_F(WriteCommands, CreateChecksInOrder) {
  Contract negative = sample_contract();
  negative.paid_amount = -1;
  sql("DELETE FROM showrooms");
  EXPECT_EQ(create_contract(*state_, negative).error(), "Invalid amount: cannot be negative");
  break_lock(*state_);
  EXPECT_EQ(create_contract(*state_, negative).error(), kLockError);
  EXPECT_EQ(get_next_serial(*state_).error(), kLockError);
}

TEST_F(WriteCommands, UpdateChangesTheTextsAndAmountsOnly) {
  const Contract created = create_ok(sample_contract("a"));
  sql("UPDATE contracts SET updated_at = '2000-01-01 00:00:00', "
      "created_at = '2000-01-01 00:00:00'");
  stale_seal();

  Contract change = sample_contract("b");
  change.id = created.id;
  change.serial_number = 99;
  change.showroom_id = 42;
  change.total_amount = -5;  // an update tests no amount
  change.paid_amount = -20;
  change.remaining_amount = 15;
  auto out = update_contract(*state_, change);
  ASSERT_TRUE(out.has_value()) << out.error();

  Contract expected = sample_contract("b");
  expected.id = created.id;
  expected.serial_number = 1;
  expected.showroom_id = showroom_;
  expected.showroom_name = "Nour";
  expected.showroom_address = "Baghdad";
  expected.total_amount = -5;
  expected.paid_amount = -20;
  expected.remaining_amount = 15;
  expected.created_at = "2000-01-01 00:00:00";
  expected.updated_at = out->updated_at;
  EXPECT_EQ(*out, expected);
  EXPECT_NE(out->updated_at, "2000-01-01 00:00:00");
  EXPECT_EQ(get_contract(*state_, *created.id).value(), *out);
  EXPECT_TRUE(renewed());
}

TEST_F(WriteCommands, UpdateFailures) {
  create_ok(sample_contract());
  stale_seal();
  Contract missing = sample_contract();
  missing.id = 999;
  EXPECT_EQ(update_contract(*state_, missing).error(), "Query returned no rows");
  EXPECT_EQ(seal(), "stale");

  Contract no_id = sample_contract();
  EXPECT_EQ(update_contract(*state_, no_id).error(), "Contract ID is required for update");
  EXPECT_EQ(seal(), "stale");
  break_lock(*state_);
  EXPECT_EQ(update_contract(*state_, no_id).error(), kLockError);
}

TEST_F(WriteCommands, Delete) {
  const Contract a = create_ok(sample_contract("a"));
  const Contract b = create_ok(sample_contract("b"));
  stale_seal();
  ASSERT_TRUE(delete_contract(*state_, *a.id).has_value());
  EXPECT_EQ(get_contract(*state_, *a.id).error(), "Query returned no rows");
  EXPECT_EQ(get_contract(*state_, *b.id)->id, b.id);
  EXPECT_TRUE(renewed());

  stale_seal();
  ASSERT_TRUE(delete_contract(*state_, 12345).has_value());  // no such row: still a success
  EXPECT_TRUE(renewed());
  EXPECT_EQ(rows(), "1");

  break_lock(*state_);
  EXPECT_EQ(delete_contract(*state_, *b.id).error(), kLockError);
}

// A database error reaches the caller as its message, and the seal stays as it was.
TEST_F(WriteCommands, DatabaseErrorsPassThrough) {
  const Contract a = create_ok(sample_contract());
  sql("CREATE TRIGGER no_insert BEFORE INSERT ON contracts BEGIN SELECT RAISE(ABORT, 'insert "
      "refused'); END;"
      "CREATE TRIGGER no_update BEFORE UPDATE ON contracts BEGIN SELECT RAISE(ABORT, 'update "
      "refused'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON contracts BEGIN SELECT RAISE(ABORT, 'delete "
      "refused'); END;");
  stale_seal();
  EXPECT_EQ(create_contract(*state_, sample_contract()).error(), "insert refused");
  Contract change = a;
  change.seller_name = "changed";
  EXPECT_EQ(update_contract(*state_, change).error(), "update refused");
  EXPECT_EQ(delete_contract(*state_, *a.id).error(), "delete refused");
  EXPECT_EQ(seal(), "stale");
  EXPECT_EQ(rows(), "1");
  EXPECT_EQ(get_contract(*state_, *a.id).value(), a);
}

// An error that makes SQLite roll back the whole transaction itself (RAISE(ROLLBACK) here; a
// full disk or an I/O error may do the same) still reaches the caller as its own message, and
// no transaction is left open.
TEST_F(WriteCommands, ErrorsThatEndTheTransactionPassThrough) {
  const Contract a = create_ok(sample_contract());
  sql("CREATE TRIGGER no_insert BEFORE INSERT ON contracts BEGIN SELECT RAISE(ROLLBACK, "
      "'insert refused'); END;"
      "CREATE TRIGGER no_update BEFORE UPDATE ON contracts BEGIN SELECT RAISE(ROLLBACK, "
      "'update refused'); END;"
      "CREATE TRIGGER no_delete BEFORE DELETE ON contracts BEGIN SELECT RAISE(ROLLBACK, "
      "'delete refused'); END;");
  stale_seal();
  Contract change = a;
  change.seller_name = "changed";
  EXPECT_EQ(create_contract(*state_, sample_contract()).error(), "insert refused");
  EXPECT_EQ(update_contract(*state_, change).error(), "update refused");
  EXPECT_EQ(delete_contract(*state_, *a.id).error(), "delete refused");
  with_conn(*state_, [](db::Connection& c) { EXPECT_NE(sqlite3_get_autocommit(c.handle()), 0); });
  EXPECT_EQ(seal(), "stale");
  EXPECT_EQ(rows(), "1");
  EXPECT_EQ(get_contract(*state_, *a.id).value(), a);
}

// A seal store that fails on its own leaves the change standing and answers as usual. One after
// which SQLite rolled the whole transaction back has undone the change: the caller gets the
// store's error, not the failing commit's "no transaction is active".
TEST_F(WriteCommands, SealStoreFailures) {
  for (const bool rollback : {false, true}) {
    SCOPED_TRACE(rollback ? "ROLLBACK" : "ABORT");
    sql("DELETE FROM contracts");
    const Contract a = create_ok(sample_contract("a"));
    const Contract b = create_ok(sample_contract("b"));
    stale_seal();
    sql(
        fmt::format("CREATE TRIGGER no_seal BEFORE INSERT ON db_integrity BEGIN SELECT "
                    "RAISE({}, 'seal refused'); END;",
                    rollback ? "ROLLBACK" : "ABORT"));
    Contract change = a;
    change.seller_name = "changed";
    auto created = create_contract(*state_, sample_contract("c"));
    auto updated = update_contract(*state_, change);
    auto deleted = delete_contract(*state_, *b.id);
    if (rollback) {
      ASSERT_FALSE(created.has_value());
      ASSERT_FALSE(updated.has_value());
      ASSERT_FALSE(deleted.has_value());
      EXPECT_EQ(created.error(), "seal refused");
      EXPECT_EQ(updated.error(), "seal refused");
      EXPECT_EQ(deleted.error(), "seal refused");
      EXPECT_EQ(rows(), "2");
      EXPECT_EQ(get_contract(*state_, *a.id).value(), a);
      EXPECT_EQ(get_contract(*state_, *b.id).value(), b);
    } else {
      ASSERT_TRUE(created.has_value()) << created.error();
      EXPECT_EQ(updated.value().seller_name, "changed");
      EXPECT_TRUE(deleted.has_value()) << deleted.error();
      EXPECT_EQ(rows(), "2");
      EXPECT_EQ(get_contract(*state_, *created->id).value(), *created);
      EXPECT_EQ(get_contract(*state_, *b.id).error(), "Query returned no rows");
    }
    with_conn(*state_, [](db::Connection& c) { EXPECT_NE(sqlite3_get_autocommit(c.handle()), 0); });
    EXPECT_EQ(seal(), "stale");
    sql("DROP TRIGGER no_seal");
  }
}

// A failed read-back is returned; the inserted row stays and the seal is not renewed.
TEST(WriteCommandsOnChangedFile, FailedReadBackKeepsTheRowAndTheOldSeal) {
  ensure_secrets();
  TempDir dir;
  DbState state(open_relaxed_store(dir.path()), /*tampered=*/false);
  with_conn(state, [](db::Connection& c) {
    add_showroom(c, "hw", "N", "A");
    exec(c,
         "CREATE TRIGGER blank AFTER INSERT ON contracts BEGIN UPDATE contracts SET seller_name "
         "= NULL WHERE id = new.id; END;"
         "INSERT INTO db_integrity (id, hash) VALUES (1, 'stale')");
  });
  EXPECT_EQ(create_contract(state, sample_contract()).error(),
            "Invalid column type Null at index: 6, name: seller_name");
  with_conn(state, [](db::Connection& c) {
    EXPECT_EQ(raw_text(c, "SELECT CAST(COUNT(*) AS TEXT) FROM contracts"), "1");
    EXPECT_EQ(raw_text(c, "SELECT hash FROM db_integrity"), "stale");
  });
}

int count_commit(void* count) {
  ++*static_cast<int*>(count);
  return 0;
}

// A change and its seal renewal reach the file in one commit: a crash between two commits
// would leave a stale seal, taken for tampering at every later start.
TEST_F(WriteCommands, EachChangeCommitsOnceWithItsSeal) {
  int commits = 0;
  with_conn(*state_,
            [&](db::Connection& c) { sqlite3_commit_hook(c.handle(), count_commit, &commits); });
  const Contract a = create_ok(sample_contract("a"));
  EXPECT_EQ(commits, 1);
  EXPECT_TRUE(renewed());

  Contract change = a;
  change.seller_name = "changed";
  commits = 0;
  ASSERT_TRUE(update_contract(*state_, change).has_value());
  EXPECT_EQ(commits, 1);
  EXPECT_TRUE(renewed());

  commits = 0;
  ASSERT_TRUE(delete_contract(*state_, *a.id).has_value());
  EXPECT_EQ(commits, 1);
  EXPECT_TRUE(renewed());

  commits = 0;
  EXPECT_EQ(get_next_serial(*state_).value(), 1);
  EXPECT_EQ(commits, 0);
}

// A commit that fails undoes the change and is reported, never answered as a success. Here a
// deferred foreign key, broken by a trigger, fails at the commit.
TEST(WriteCommandsOnChangedFile, FailedCommitIsReportedAndUndone) {
  ensure_secrets();
  TempDir dir;
  DbState state(open_relaxed_store(dir.path(),
                                   ", FOREIGN KEY (showroom_id) REFERENCES "
                                   "showrooms(id) DEFERRABLE INITIALLY DEFERRED"),
                /*tampered=*/false);
  with_conn(state, [](db::Connection& c) {
    add_showroom(c, "hw", "N", "A");
    exec(c,
         "CREATE TRIGGER orphan AFTER INSERT ON contracts BEGIN UPDATE contracts SET "
         "showroom_id = 999 WHERE id = new.id; END;"
         "INSERT INTO db_integrity (id, hash) VALUES (1, 'stale')");
  });
  EXPECT_EQ(create_contract(state, sample_contract()).error(), "FOREIGN KEY constraint failed");
  with_conn(state, [](db::Connection& c) {
    EXPECT_EQ(raw_text(c, "SELECT CAST(COUNT(*) AS TEXT) FROM contracts"), "0");
    EXPECT_EQ(raw_text(c, "SELECT hash FROM db_integrity"), "stale");
    EXPECT_NE(sqlite3_get_autocommit(c.handle()), 0);  // no transaction left open
  });
}

TEST_F(WriteCommands, TamperedStateRefusesEveryChangeWhileReadsGoOn) {
  const Contract a = create_ok(sample_contract());
  state_.reset();
  open(open_store(dir_.path()), /*tampered=*/true);
  stale_seal();

  Contract change = a;
  change.seller_name = "changed";
  Contract negative_without_id = sample_contract();
  negative_without_id.total_amount = -1;
  for (int broken = 0; broken < 2; ++broken) {
    if (broken) break_lock(*state_);
    EXPECT_EQ(create_contract(*state_, sample_contract()).error(), kTampered);
    EXPECT_EQ(create_contract(*state_, negative_without_id).error(), kTampered);
    EXPECT_EQ(update_contract(*state_, change).error(), kTampered);
    EXPECT_EQ(update_contract(*state_, negative_without_id).error(), kTampered);
    EXPECT_EQ(delete_contract(*state_, *a.id).error(), kTampered);
    EXPECT_EQ(delete_contract(*state_, -1).error(), kTampered);
    if (!broken) {
      EXPECT_EQ(get_next_serial(*state_).value(), 2);
      EXPECT_EQ(get_contract(*state_, *a.id).value(), a);
      EXPECT_EQ(get_contracts_list(*state_, 0, 20)->total, 1);
      EXPECT_EQ(search_contracts(*state_, "seller")->total, 1);
      EXPECT_EQ(seal(), "stale");
      EXPECT_EQ(rows(), "1");
    }
  }
}

}  // namespace
}  // namespace dovrel
