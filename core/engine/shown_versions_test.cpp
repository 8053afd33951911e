// The version and stamps of a record as a clerk whose role hides a field sees them, on a database that
// has lived: a change of the hidden field alone leaves them where they were and his save at them
// lands on the true version, keeping that change; a change he can see moves them, and a save at a
// version older than it is refused; where the shown version can no longer be vouched for he is shown
// the true one. The owner always sees the true version.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

#include <fmt/format.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::core::engine {
namespace shown_versions_test {

using testing::full_caller;

// In the orders the clerk Dora sees record 1 but not its Price.
struct ShownVersions : LivedInFixture {
  Caller dora{"Dora Desk", 0, false, false};
  std::string t, item, note, price;

  void SetUp() override {
    LivedInFixture::SetUp();
    t = lived.orders;
    item = lived.fields[0];
    note = lived.fields[1];
    price = lived.fields[4];
    dora = lived_clerk(*engine);
  }
  std::string as(const Caller& who, const std::string& request) { return text(who, request); }
  static bool refused(const std::string& answer) { return answer.starts_with(R"({"error")"); }
  static bool stale(const std::string& answer) { return answer.starts_with(R"({"error":"stale")"); }

  // Record 1 as `who` reads it: its version and who changed it last, by read_records and on a page.
  struct Seen {
    std::int64_t version = -1;
    std::string updated_by;
    bool operator==(const Seen&) const = default;
  };
  static std::optional<Seen> seen_in(const std::string& answer) {
    static const std::regex record(R"re("id":1,"version":(\d+),"values":.*?"updated_by":"([^"]*)")re");
    std::smatch m;
    if (!std::regex_search(answer, m, record)) return std::nullopt;
    return Seen{std::stoll(m[1].str()), m[2].str()};
  }
  Seen read(const Caller& who) {
    const std::string by_id =
        as(who, fmt::format(R"({{"command":"read_records","args":{{"table":"{}","ids":[1]}}}})", t));
    const std::string page = as(
        who, fmt::format(R"({{"command":"query_rows","args":{{"table":"{}","sort":[],"offset":0,"limit":50}}}})", t));
    const auto one = seen_in(by_id);
    EXPECT_TRUE(one) << by_id;
    EXPECT_EQ(one, seen_in(page)) << "a page shows what read_records shows";
    return one.value_or(Seen{});
  }
  std::int64_t true_version() {
    auto v = engine->database.connection.first_int64(fmt::format(R"(SELECT "_version" FROM "{}" WHERE "_id" = 1)", t));
    return v && *v ? **v : -1;
  }
  std::string save(const Caller& who, std::int64_t version, const std::string& field, const std::string& value) {
    const bool text_field = field == item || field == note;
    return as(who, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":1,)"
                               R"("version":{},"values":{{"{}":{{"type":"{}","value":"{}"}}}}}}]}}}})",
                               t, version, field, text_field ? "text" : "decimal", value));
  }
  // As the file keeps it: a price in hundredths.
  std::string stored(const std::string& field) {
    auto v = engine->database.connection.first_text(
        fmt::format(R"(SELECT CAST("{}" AS TEXT) FROM "{}" WHERE "_id" = 1)", field, t));
    return v && *v ? **v : "";
  }
};

TEST_F(ShownVersions, AChangeOfTheHiddenFieldAloneIsNotShownAndOneHeSeesIs) {
  const Seen before = read(dora);
  const Caller boss{"Bea Boss", 0, false, true};
  // Changes of the price alone: a save, and a fill of every record.
  ASSERT_FALSE(refused(save(boss, true_version(), price, "12.50")));
  auto count = engine->database.connection.first_int64(fmt::format(R"(SELECT count(*) FROM "{}")", t));
  ASSERT_TRUE(count && *count);
  const std::string filled =
      as(full_caller, fmt::format(R"({{"command":"fill_field","args":{{"table":"{}","find":null,)"
                                  R"("field":"{}","formula":"13","expect":{}}}}})",
                                  t, price, **count));
  ASSERT_FALSE(refused(filled)) << filled;
  EXPECT_EQ(read(dora), before) << "a change of the price alone";
  EXPECT_GT(true_version(), before.version);
  EXPECT_EQ(read(full_caller).version, true_version()) << "the owner sees the true version";

  // A change of a field she sees moves her version by one, with its stamp.
  ASSERT_FALSE(refused(save(boss, true_version(), note, "seen")));
  const Seen after = read(dora);
  EXPECT_EQ(after.version, before.version + 1);
  EXPECT_EQ(after.updated_by, "Bea Boss");
  EXPECT_EQ(read(full_caller).version, true_version());
}

TEST_F(ShownVersions, TheClerksSaveAtHisVersionKeepsTheHiddenChangeAndAnOlderOneIsRefused) {
  const Seen first = read(dora);
  ASSERT_FALSE(refused(save(full_caller, true_version(), price, "12.50")));
  // Her save at the version she was shown lands on the true one; the owner's price stays.
  const std::string saved = save(dora, first.version, note, "hers");
  ASSERT_FALSE(refused(saved)) << saved;
  EXPECT_EQ(stored(note), "hers");
  EXPECT_EQ(stored(price), "1250");
  const Seen second = read(dora);
  EXPECT_EQ(second.version, first.version + 1);
  EXPECT_EQ(second.updated_by, "Dora Desk");

  // The owner's change of a field she sees, then her save at the version before it: refused as
  // stale, whether or not a hidden change came between, and neither change is lost.
  ASSERT_FALSE(refused(save(full_caller, true_version(), item, "Tea")));
  ASSERT_FALSE(refused(save(full_caller, true_version(), price, "14.00")));
  for (const std::int64_t at : {second.version, first.version}) {
    const std::string late = save(dora, at, note, "late");
    EXPECT_TRUE(stale(late)) << "a save at " << at << ": " << late;
  }
  EXPECT_EQ(stored(item), "Tea");
  EXPECT_EQ(stored(price), "1400");
  EXPECT_EQ(stored(note), "hers");
  EXPECT_EQ(read(dora).version, second.version + 1) << "the owner's change of the item she sees";
  // A rehearsal leaves nothing shown behind.
  const Seen now = read(dora);
  ASSERT_FALSE(refused(as(full_caller, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","rehearse":true,)"
                                                   R"("edits":[{{"edit":"update","id":1,"version":{},"values":{{"{}":)"
                                                   R"({{"type":"decimal","value":"1.00"}}}}}}]}}}})",
                                                   t, true_version(), price))));
  EXPECT_EQ(read(dora), now);
  ASSERT_FALSE(refused(save(dora, now.version, note, "again")));
}

// Where the version shown cannot be vouched for, the true one is shown: a role that now hides
// another set of fields, a type change that rewrites the records. Nothing is lost either way.
TEST_F(ShownVersions, AShownVersionThatStandsForNothingShowsTheTrueOne) {
  const Seen first = read(dora);
  ASSERT_FALSE(refused(save(full_caller, true_version(), price, "12.50")));
  ASSERT_EQ(read(dora), first);
  const auto grant = [&](const std::string& access) {
    const std::string answer =
        as(full_caller,
           fmt::format(R"({{"command":"grant","args":{{"role":"Clerk","table":"{}","permissions":{{"read":true,)"
                       R"("create":true,"update":true,"delete":false}},"filter":"Qty > 1","field_access":{}}}}})",
                       t, access));
    ASSERT_FALSE(refused(answer)) << answer;
  };
  // The role hides the note too: the row kept for the price alone stands for another sight.
  grant(fmt::format(R"({{"{}":"hidden","{}":"hidden"}})", price, note));
  EXPECT_EQ(read(dora).version, true_version());
  EXPECT_TRUE(stale(save(dora, first.version, item, "Cake"))) << "her save at a version she was shown before";
  // Back to the price alone, the row stands again: nothing she sees has changed since.
  grant(fmt::format(R"({{"{}":"hidden"}})", price));
  EXPECT_EQ(read(dora), first);
  // A type change of the price rewrites it, and the record's version moves past the row: she is
  // shown the true version, her save there lands, and one at the version she was shown is refused.
  const std::string retyped = as(full_caller, fmt::format(R"({{"command":"change_field_type","args":{{"table":"{}",)"
                                                          R"("field":"{}","field_type":{{"kind":"integer"}}}}}})",
                                                          t, price));
  ASSERT_FALSE(refused(retyped)) << retyped;
  ASSERT_GT(true_version(), first.version + 1);
  EXPECT_EQ(read(dora).version, true_version());
  const std::string as_retyped = stored(price);
  EXPECT_TRUE(stale(save(dora, first.version, note, "hers")));
  ASSERT_FALSE(refused(save(dora, true_version(), note, "hers")));
  EXPECT_EQ(stored(note), "hers");
  EXPECT_EQ(stored(price), as_retyped);

  // A table gone takes its shown versions with it.
  ASSERT_FALSE(refused(as(full_caller, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[)"
                                                   R"({{"edit":"update","id":1,"version":{},"values":{{"{}":)"
                                                   R"({{"type":"integer","value":1}}}}}}]}}}})",
                                                   t, true_version(), price))));
  auto rows = engine->database.connection.first_int64("SELECT count(*) FROM _sys_shown_versions WHERE table_ident = ?1",
                                                      std::string_view(t));
  ASSERT_TRUE(rows && *rows && **rows > 0);
  ASSERT_FALSE(refused(as(full_caller, fmt::format(R"({{"command":"drop_table","args":{{"table":"{}"}}}})", t))));
  rows = engine->database.connection.first_int64("SELECT count(*) FROM _sys_shown_versions WHERE table_ident = ?1",
                                                 std::string_view(t));
  EXPECT_TRUE(rows && *rows && **rows == 0);
}

// A file of an earlier release has no table of shown versions until a change needs one: its readings
// show the true versions, and the first change of the hidden field alone makes it, in its commit.
TEST_F(ShownVersions, AFileWithoutTheTableShowsTrueVersionsUntilAChangeMakesIt) {
  {
    std::scoped_lock hold(engine->mutex());
    ASSERT_TRUE(engine->database.connection.exec("DROP TABLE _sys_shown_versions"));
  }
  const Seen first = read(dora);
  EXPECT_EQ(first.version, true_version());
  ASSERT_FALSE(refused(save(dora, first.version, note, "hers")));
  ASSERT_FALSE(refused(save(full_caller, true_version(), price, "12.50")));
  EXPECT_EQ(read(dora).version, first.version + 1);
  ASSERT_FALSE(refused(save(dora, first.version + 1, note, "again")));
  EXPECT_EQ(stored(price), "1250");
}

// A file opened for writing gets the table at its opening only where a role hides a field: a file
// where none is hidden is left as earlier releases check it, whose restores refuse a table they do
// not write.
TEST(ShownVersionsTable, AFileGetsItAtItsOpeningOnlyWhereARoleHidesAField) {
  for (const bool hides : {false, true}) {
    SCOPED_TRACE(hides ? "a role hides a field" : "no role hides a field");
    testing::TestFolder folder;
    auto db = db::create_database_file(folder / "Shop.vlk", "Shop");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->connection.exec(testing::people_setup));
    if (!hides) ASSERT_TRUE(db->connection.exec("UPDATE _sys_permissions SET field_access = NULL"));
    auto engine = new_engine(std::move(*db));
    std::scoped_lock hold(engine->mutex());
    auto made = engine->database.connection.first_int64(
        "SELECT count(*) FROM sqlite_schema WHERE name = '_sys_shown_versions'");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->value_or(0), hides ? 1 : 0);
  }
}

}  // namespace shown_versions_test
}  // namespace velk::core::engine
