// A save whose answer was lost, looked up on the new link: by the version the record stands at, and,
// where it was changed again since, by the change its history shows after the save's version.
#include "net/desk/lost_answer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/protocol/catalogue/record_rows.hpp"

namespace velk::net {
namespace lost_answer_test {

using core::data::ChangeKind;
using core::data::History;
using core::data::HistoryEntry;
using core::value::Value;

constexpr std::int64_t ann = 7;

// Carl's save of Ann's record at version 4: the name to "Ann B".
core::protocol::Command carls_save() {
  core::data::CommitEditArgs args;
  args.table = "t_customers";
  args.edits.push_back(core::data::row_edit::Update{ann, 4, {{"name", Value::text("Ann B")}}});
  return core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(args));
}

core::data::Records ann_at(std::int64_t version, std::string updated_by) {
  core::data::Row row;
  row.id = ann;
  row.version = version;
  row.values = {Value::text("whatever")};
  row.audit.updated_by = std::move(updated_by);
  return core::data::Records{{"name"}, {row}};
}

HistoryEntry change(std::string at, std::string by, std::string field, std::string from, std::string to) {
  HistoryEntry entry;
  entry.table = "t_customers";
  entry.row_id = ann;
  entry.field = std::move(field);
  entry.at = std::move(at);
  entry.by = std::move(by);
  entry.old = Value::text(std::move(from));
  entry.new_value = Value::text(std::move(to));
  entry.kind = ChangeKind::changed;
  return entry;
}

}  // namespace lost_answer_test

TEST(LostAnswer, ASaveChangedAgainSinceIsFoundInTheRecordsHistory) {
  using namespace lost_answer_test;
  struct Case {
    const char* what;
    std::int64_t version_now;
    std::vector<HistoryEntry> newest_first;
    bool history_read;
    SaveFound found;
  };
  const HistoryEntry carls = change("2026-01-02 09:00:00", "clerk", "name", "Ann", "Ann B");
  const HistoryEntry hosts = change("2026-01-02 09:00:05", "owner", "name", "Ann B", "Ann C");
  const HistoryEntry hosts_phone = change("2026-01-02 09:00:05", "owner", "phone", "1", "2");
  const HistoryEntry hosts_first = change("2026-01-02 08:59:59", "owner", "name", "Ann", "Ann Z");
  const HistoryEntry carls_two_fields = change("2026-01-02 09:00:00", "clerk", "phone", "1", "9");
  const std::vector<Case> cases{
      {"the save, then the host's person", 6, {hosts, carls}, true, SaveFound::stored},
      {"the save, then two fields of the host's person in one change",
       6,
       {hosts, hosts_phone, carls},
       true,
       SaveFound::stored},
      {"the host's person first: the save was lost on its way", 6, {hosts, hosts_first}, true, SaveFound::moved_since},
      {"no history to read", 6, {}, false, SaveFound::moved_since},
      {"a change that wrote no history leaves the count short", 7, {hosts, carls}, true, SaveFound::moved_since},
      {"the person's own change at that version changed a field the save does not name",
       6,
       {hosts, carls, carls_two_fields},
       true,
       SaveFound::moved_since},
      {"the person's own change at that version gave another value",
       6,
       {hosts, change("2026-01-02 09:00:00", "clerk", "name", "Ann", "Ann X")},
       true,
       SaveFound::moved_since},
      {"still at the save's version", 4, {}, false, SaveFound::not_stored},
      {"one version past, the person's", 5, {}, false, SaveFound::stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ann_at(c.version_now, c.version_now == 5 ? "clerk" : "owner");
    std::map<std::int64_t, History> histories;
    if (c.history_read) histories.emplace(ann, History{c.newest_first, false, std::nullopt, std::nullopt});
    EXPECT_EQ(find_save(carls_save(), read, "clerk", histories), c.found);
    EXPECT_EQ(moved_on_past(carls_save(), read).size(), c.version_now > 4 ? 1u : 0u);
  }
}

TEST(LostAnswer, ASaveLostOnItsWayGoesOntoTheNewerVersionWhenOnlyOtherFieldsChanged) {
  using namespace lost_answer_test;
  const HistoryEntry phone = change("2026-01-02 09:00:05", "owner", "phone", "1", "2");
  const HistoryEntry name = change("2026-01-02 09:00:06", "owner", "name", "Ann", "Ann C");
  HistoryEntry deleted = change("2026-01-02 09:00:07", "owner", "name", "Ann", "");
  deleted.kind = ChangeKind::deleted;
  HistoryEntry added = change("2026-01-02 09:00:05", "owner", "name", "", "Ann");
  added.kind = ChangeKind::added;
  struct Case {
    const char* what;
    std::int64_t version_now;
    std::vector<HistoryEntry> newest_first;
    bool history_read;
    bool rebased;
  };
  const std::vector<Case> cases{
      {"another field changed once", 5, {phone}, true, true},
      {"another field changed in the second the record was added", 5, {phone, added}, true, true},
      {"another field changed, by a change of two that wrote no history as well", 7, {phone}, true, true},
      {"the save's own field changed", 5, {name}, true, false},
      {"another field, then the save's", 6, {name, phone}, true, false},
      {"deleted and put back", 6, {deleted, phone}, true, false},
      {"no history to read", 5, {}, false, false},
      {"still at the save's version", 4, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ann_at(c.version_now, "owner");
    std::map<std::int64_t, History> histories;
    if (c.history_read) histories.emplace(ann, History{c.newest_first, false, std::nullopt, std::nullopt});
    const auto rebased = rebased_save(carls_save(), read, histories);
    ASSERT_EQ(rebased.has_value(), c.rebased);
    if (!rebased) continue;
    const auto& update =
        std::get<core::data::row_edit::Update>(rebased->args<core::protocol::kinds::commit_edit>().edits.at(0));
    EXPECT_EQ(update.version, c.version_now);
    EXPECT_EQ(update.values, (core::data::FieldValues{{"name", Value::text("Ann B")}}));
  }
}

}  // namespace velk::net
