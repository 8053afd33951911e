// The record id mark: ids never given twice, never past what the page holds exactly.
#include "core/schema/tables/id_well.hpp"

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"

namespace velk::core::schema {
namespace id_well_test {

struct IdWellTest : ::testing::Test {
  void SetUp() override {
    db.reset();
    auto made = create_database_file(folder / ("ids" + std::to_string(++files) + ".vlk"), "Ids");
    ASSERT_TRUE(made) << made.error().text();
    db.emplace(std::move(*made));
    ASSERT_TRUE(
        db->connection.exec("CREATE TABLE t (\"_id\" INTEGER PRIMARY KEY, v TEXT);"
                            "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t', 'T')"));
  }
  std::int64_t last_id() { return *db->connection.first_int64("SELECT last_id FROM _sys_table_meta").value(); }

  testing::TestFolder folder;
  int files = 0;
  std::optional<Database> db;
};

TEST_F(IdWellTest, TheMarkIsTheHigherOfTheStoredIdAndTheRecords) {
  struct Case {
    const char* what;
    const char* setup;
    std::int64_t next;
  };
  const std::vector<Case> cases = {
      {"never a record", "", 1},
      {"all deleted after five", "UPDATE _sys_table_meta SET last_id = 5", 6},
      {"last_id lagging behind the records", "INSERT INTO t (\"_id\") VALUES (9)", 10},
  };
  for (const Case& c : cases) {
    SetUp();
    ASSERT_TRUE(db->connection.exec(c.setup)) << c.what;
    auto well = IdWell::read(db->connection, "t");
    ASSERT_TRUE(well) << c.what;
    EXPECT_EQ(well->take_next().value(), c.next) << c.what;
    ASSERT_TRUE(well->store(db->connection));
    EXPECT_EQ(last_id(), c.next) << c.what;
  }
}

TEST_F(IdWellTest, PuttingBackRaisesOnlyAboveTheMarkAndNothingIsLowered) {
  ASSERT_TRUE(db->connection.exec("UPDATE _sys_table_meta SET last_id = 7"));
  auto well = IdWell::read(db->connection, "t");
  well->put_back(3);
  ASSERT_TRUE(well->store(db->connection));
  EXPECT_EQ(last_id(), 7);
  well->put_back(12);
  ASSERT_TRUE(well->store(db->connection));
  EXPECT_EQ(last_id(), 12);
}

TEST_F(IdWellTest, NoIdIsGivenPastWhatThePageHoldsExactly) {
  ASSERT_TRUE(db->connection.exec("UPDATE _sys_table_meta SET last_id = 9007199254740990"));
  auto well = IdWell::read(db->connection, "t");
  EXPECT_EQ(well->take_next().value(), 9007199254740991);
  auto refused = well->take_next();
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("every record id"), std::string::npos);
  EXPECT_EQ(well->high(), 9007199254740991);
}

}  // namespace id_well_test
}  // namespace velk::core::schema
