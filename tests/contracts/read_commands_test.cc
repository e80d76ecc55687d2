#include "commands/contracts/read_commands.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <strings.h>

#include <limits>
#include <memory>
#include <vector>

#include "store_fixture.h"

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

std::vector<int64_t> ids_of(const ContractList& list) {
  std::vector<int64_t> ids;
  for (const Contract& c : list.contracts) ids.push_back(c.id.value_or(-1));
  return ids;
}

// Ids from `from` down to `to`, newest first.
std::vector<int64_t> descending(int64_t from, int64_t to) {
  std::vector<int64_t> ids;
  for (int64_t id = from; id >= to; --id) ids.push_back(id);
  return ids;
}

class ReadCommands : public ::testing::Test {
 protected:
  void SetUp() override { open(open_store(dir_.path())); }

  void open(db::Connection conn) {
    state_.reset();
    state_ = std::make_unique<DbState>(std::move(conn), /*tampered=*/false);
    with_conn(*state_, [&](db::Connection& c) { showroom_ = add_showroom(c, "hw", "N", "A"); });
  }

  // Adds `n` sample contracts in one transaction; returns the last id.
  int64_t add(int n) {
    int64_t last = 0;
    with_conn(*state_, [&](db::Connection& c) {
      exec(c, "BEGIN");
      for (int i = 0; i < n; ++i) {
        last = insert_contract_row(c, showroom_, i + 1, sample_contract(std::to_string(i)));
      }
      exec(c, "COMMIT");
    });
    return last;
  }

  int64_t add(const Contract& contract) {
    int64_t id = 0;
    with_conn(*state_,
              [&](db::Connection& c) { id = insert_contract_row(c, showroom_, 1, contract); });
    return id;
  }

  void sql(std::string_view text) {
    with_conn(*state_, [&](db::Connection& c) { exec(c, text); });
  }

  TempDir dir_;
  std::unique_ptr<DbState> state_;
  int64_t showroom_ = 0;
};

TEST_F(ReadCommands, GetContract) {
  const int64_t id = add(2);
  auto got = get_contract(*state_, id);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->id, id);
  EXPECT_EQ(got->seller_name, "seller-1");
  EXPECT_EQ(got->showroom_name, "N");

  sql("DELETE FROM contracts WHERE id = " + std::to_string(id));
  EXPECT_EQ(get_contract(*state_, id).error(), "Query returned no rows");
  EXPECT_EQ(get_contract(*state_, -1).error(), "Query returned no rows");
}

TEST_F(ReadCommands, ContractWithoutItsShowroomIsStillListed) {
  const int64_t id = add(1);
  sql("PRAGMA foreign_keys=OFF; DELETE FROM showrooms; PRAGMA foreign_keys=ON;");
  auto got = get_contract(*state_, id);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->showroom_id, showroom_);
  EXPECT_EQ(got->showroom_name, std::nullopt);
  EXPECT_EQ(got->showroom_address, std::nullopt);
  EXPECT_EQ(ids_of(*get_contracts_list(*state_, 0, 20)), std::vector<int64_t>{id});
  EXPECT_EQ(ids_of(*search_contracts(*state_, "seller")), std::vector<int64_t>{id});
}

// A NULL in a text column (a file changed from outside) fails the get and is left out of
// lists and searches, whose totals still count it.
TEST(ReadCommandsOnChangedFile, UnreadableRowFailsGetAndIsLeftOutOfLists) {
  TempDir dir;
  DbState state(open_relaxed_store(dir.path()), /*tampered=*/false);
  with_conn(state, [](db::Connection& c) {
    const int64_t showroom = add_showroom(c, "hw", "N", "A");
    for (int i = 1; i <= 3; ++i) insert_contract_row(c, showroom, i, sample_contract());
    exec(c, "UPDATE contracts SET seller_name = NULL WHERE id = 2");
  });
  EXPECT_EQ(get_contract(state, 2).error(),
            "Invalid column type Null at index: 6, name: seller_name");
  auto list = get_contracts_list(state, 0, 20);
  EXPECT_EQ(ids_of(*list), (std::vector<int64_t>{3, 1}));
  EXPECT_EQ(list->total, 3);
  auto found = search_contracts(state, "chassis");
  EXPECT_EQ(ids_of(*found), (std::vector<int64_t>{3, 1}));
  EXPECT_EQ(found->total, 3);
}

struct PageCase {
  int64_t offset;
  int64_t limit;
  std::vector<int64_t> ids;
};

TEST_F(ReadCommands, ListClampsItsArguments) {
  add(105);
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  const int64_t kMin = std::numeric_limits<int64_t>::min();
  const std::vector<PageCase> cases = {
      {0, 20, descending(105, 86)},
      {20, 20, descending(85, 66)},
      {0, 0, {105}},
      {0, -5, {105}},
      {0, kMin, {105}},
      {0, 1000, descending(105, 6)},
      {0, kMax, descending(105, 6)},
      {0, 100, descending(105, 6)},
      {-3, 2, {105, 104}},
      {kMin, 1, {105}},
      {104, 5, {1}},
      {105, 5, {}},
      {500, 5, {}},
      {kMax, 5, {}},
  };
  for (const PageCase& c : cases) {
    auto list = get_contracts_list(*state_, c.offset, c.limit);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(ids_of(*list), c.ids) << "offset " << c.offset << " limit " << c.limit;
    EXPECT_EQ(list->total, 105);
  }
}

TEST_F(ReadCommands, EmptyTableListsAndSearchesNothing) {
  EXPECT_EQ(*get_contracts_list(*state_, 0, 20), ContractList{});
  EXPECT_EQ(*search_contracts(*state_, ""), ContractList{});
}

TEST_F(ReadCommands, SearchReturnsAtMostFiftyNewestFirst) {
  add(60);
  for (std::string_view query : {"", "%", "seller-"}) {
    auto list = search_contracts(*state_, query);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(ids_of(*list), descending(60, 11)) << query;
    EXPECT_EQ(list->total, 60) << query;
  }
  auto one = search_contracts(*state_, "seller-42");
  EXPECT_EQ(ids_of(*one), std::vector<int64_t>{43});
  EXPECT_EQ(one->total, 1);
}

// Each text field gets a token of its own; only the six searched columns find it.
TEST_F(ReadCommands, SearchLooksAtSixColumnsOnly) {
  struct FieldCase {
    std::string Contract::*field;
    const char* name;
    bool searched;
  };
  const std::vector<FieldCase> fields = {
      {&Contract::legal_owner_name, "legal_owner_name", true},
      {&Contract::seller_name, "seller_name", true},
      {&Contract::seller_id_number, "seller_id_number", true},
      {&Contract::seller_id_issuing_place, "seller_id_issuing_place", false},
      {&Contract::seller_phone, "seller_phone", false},
      {&Contract::seller_address, "seller_address", false},
      {&Contract::buyer_name, "buyer_name", true},
      {&Contract::buyer_id_number, "buyer_id_number", true},
      {&Contract::buyer_id_issuing_place, "buyer_id_issuing_place", false},
      {&Contract::buyer_phone, "buyer_phone", false},
      {&Contract::buyer_address, "buyer_address", false},
      {&Contract::vehicle_registration_no, "vehicle_registration_no", false},
      {&Contract::vehicle_category, "vehicle_category", false},
      {&Contract::vehicle_type, "vehicle_type", false},
      {&Contract::vehicle_model, "vehicle_model", false},
      {&Contract::vehicle_color, "vehicle_color", false},
      {&Contract::vehicle_engine_no, "vehicle_engine_no", false},
      {&Contract::vehicle_chassis_no, "vehicle_chassis_no", true},
  };
  add(3);  // contracts that hold none of the tokens
  for (const FieldCase& f : fields) {
    Contract c = sample_contract("plain");
    c.*f.field = std::string("token-") + f.name;
    const int64_t id = add(c);
    auto list = search_contracts(*state_, std::string("token-") + f.name);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(ids_of(*list), f.searched ? std::vector<int64_t>{id} : std::vector<int64_t>{})
        << f.name;
    EXPECT_EQ(list->total, f.searched ? 1 : 0) << f.name;
  }
}

TEST_F(ReadCommands, SearchWildcardsAndCase) {
  auto with = [&](std::string_view seller) {
    Contract c = sample_contract();
    c.legal_owner_name = c.seller_id_number = c.buyer_name = c.buyer_id_number =
        c.vehicle_chassis_no = "";
    c.seller_name = seller;
    return add(c);
  };
  const int64_t latin = with("Ahmed Karim");
  const int64_t percent = with("50% down");
  const int64_t arabic = with("أحمد كريم");
  const int64_t accented = with("Émile");
  const int64_t empty = with("");

  struct SearchCase {
    const char* query;
    std::vector<int64_t> ids;
  };
  const std::vector<SearchCase> cases = {
      {"ahmed", {latin}},
      {"AHMED KARIM", {latin}},
      {"hMeD", {latin}},
      {"أحمد", {arabic}},
      {"احمد", {}},  // plain alef is not alef with hamza: Arabic matches exactly
      {"Émile", {accented}},
      {"émile", {}},  // case folds for ASCII letters only
      {"mile", {accented}},
      {"A_med", {latin}},
      {"_", {accented, arabic, percent, latin}},  // at least one character somewhere
      {"%", {empty, accented, arabic, percent, latin}},
      {"50%", {percent}},
      {"0% d", {percent}},
      {"5_%_d", {percent}},
      {" karim", {latin}},  // not trimmed
      {"karim ", {}},
  };
  for (const SearchCase& c : cases) {
    auto list = search_contracts(*state_, c.query);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(ids_of(*list), c.ids) << c.query;
    EXPECT_EQ(list->total, static_cast<int64_t>(c.ids.size())) << c.query;
  }
}

// Denies the COUNT function, so both count queries fail to prepare while the row queries,
// which call no function other than LIKE, still run.
int deny_count(void*, int action, const char* a, const char* b, const char*, const char*) {
  (void)a;
  if (action == SQLITE_FUNCTION && b != nullptr && strcasecmp(b, "count") == 0) {
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

TEST_F(ReadCommands, FailedCountGivesTotalZero) {
  add(3);
  with_conn(*state_,
            [](db::Connection& c) { sqlite3_set_authorizer(c.handle(), deny_count, nullptr); });
  auto list = get_contracts_list(*state_, 0, 20);
  ASSERT_TRUE(list.has_value()) << list.error();
  EXPECT_EQ(ids_of(*list), descending(3, 1));
  EXPECT_EQ(list->total, 0);

  auto found = search_contracts(*state_, "seller");
  ASSERT_TRUE(found.has_value()) << found.error();
  EXPECT_EQ(ids_of(*found), descending(3, 1));
  EXPECT_EQ(found->total, 0);
}

TEST_F(ReadCommands, RowQueryThatCannotBePreparedIsReported) {
  sql("DROP TABLE contracts");
  EXPECT_EQ(get_contract(*state_, 1).error(), "no such table: contracts");
  EXPECT_EQ(get_contracts_list(*state_, 0, 20).error(), "no such table: contracts");
  EXPECT_EQ(search_contracts(*state_, "x").error(), "no such table: contracts");
}

TEST_F(ReadCommands, BrokenLockAnswersItsText) {
  add(1);
  break_lock(*state_);
  const std::string text = "DB lock error: poisoned lock: another task failed inside";
  EXPECT_EQ(get_contract(*state_, 1).error(), text);
  EXPECT_EQ(get_contracts_list(*state_, 0, 20).error(), text);
  EXPECT_EQ(search_contracts(*state_, "").error(), text);
  EXPECT_EQ(get_contract(*state_, 1).error(), text);  // the mark stays
}

TEST_F(ReadCommands, ReadsGoOnWhenTampered) {
  TempDir dir;
  DbState tampered(open_store(dir.path()), /*tampered=*/true);
  int64_t id = 0;
  with_conn(tampered, [&](db::Connection& c) {
    id = insert_contract_row(c, add_showroom(c, "hw", "N", "A"), 1, sample_contract());
  });
  EXPECT_EQ(get_contract(tampered, id)->id, id);
  EXPECT_EQ(get_contracts_list(tampered, 0, 20)->total, 1);
  EXPECT_EQ(search_contracts(tampered, "seller")->total, 1);
}

}  // namespace
}  // namespace dovrel
