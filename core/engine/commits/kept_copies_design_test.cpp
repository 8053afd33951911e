// Deleted records put back after their table's design changed, on a database that has lived: each
// record put back is read with SQLite beside a twin that never left and went through the same change.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/db/files/faulty_files_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema_change/field_changes.hpp"

namespace velk::core::engine {
namespace kept_copies_design_test {

using testing::full_caller;

// The values as SQLite stores them, read on a connection of its own.
struct Reader {
  sqlite3* db = nullptr;
  explicit Reader(const std::filesystem::path& path) {
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  }
  ~Reader() { sqlite3_close(db); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  std::vector<std::string> column(const std::string& sql) const {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return {"(" + sql + " failed)"};
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out.emplace_back(text ? reinterpret_cast<const char*>(text) : "(null)");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string one(const std::string& sql) const {
    const auto all = column(sql);
    return all.empty() ? "(none)" : all.front();
  }
};

struct Wide {
  std::string table;
  std::string amount, count, flag, weight, label, note;
};

// Twins 1..n and their copies n+1..2n hold the same values; the copies are deleted in one commit.
constexpr int pairs = 8;
const char* const amounts[pairs] = {"501.50", "6.99", "10006.00", "0.01", "-3.20", "700.00", "12.34", "0.00"};
const int counts[pairs] = {699, 0, -5, 10006, 1, 42, 7, 123456};
const char* const labels[pairs] = {"10,006", "n/a", "42", "7.5", " 12 ", "0", "-8", "1e3"};
const double weights[pairs] = {1.5, 2.0, 0.0000001, 3.14159, -7.25, 100.0, 0.1, 2.5};

struct KeptCopiesDesign : LivedInFixture {
  int tables = 0;

  std::string send(const std::string& request) { return text(full_caller, request); }

  Wide make_wide() {
    Wide w;
    const std::string made =
        send(fmt::format(R"({{"command":"create_table","args":{{"display_name":"Wide {}","fields":[)"
                         R"({{"display_name":"Amount","field_type":{{"kind":"decimal","scale":2,"currency":null}}}},)"
                         R"({{"display_name":"Count","field_type":{{"kind":"integer"}}}},)"
                         R"({{"display_name":"Flag","field_type":{{"kind":"boolean"}}}},)"
                         R"({{"display_name":"Weight","field_type":{{"kind":"number"}}}},)"
                         R"({{"display_name":"Label","field_type":{{"kind":"text","max_len":null}}}},)"
                         R"({{"display_name":"Note","field_type":{{"kind":"memo"}}}}]}}}})",
                         ++tables));
    const std::regex ident(R"re("ident":"([^"]*)")re");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(made, m, ident)) << made;
    w.table = m[1];
    w.amount = lived_in::ident_after(made, "Amount");
    w.count = lived_in::ident_after(made, "Count");
    w.flag = lived_in::ident_after(made, "Flag");
    w.weight = lived_in::ident_after(made, "Weight");
    w.label = lived_in::ident_after(made, "Label");
    w.note = lived_in::ident_after(made, "Note");
    std::string edits;
    for (int copy = 0; copy < 2; ++copy) {
      for (int i = 0; i < pairs; ++i) {
        if (!edits.empty()) edits += ",";
        edits += fmt::format(
            R"({{"edit":"insert","values":{{"{}":{{"type":"decimal","value":"{}"}},"{}":{{"type":"integer","value":{}}},)"
            R"("{}":{{"type":"boolean","value":{}}},"{}":{{"type":"number","value":{}}},"{}":{{"type":"text","value":"{}"}},)"
            R"("{}":{{"type":"text","value":"note {}"}}}}}})",
            w.amount, amounts[i], w.count, counts[i], w.flag, i % 2 == 0 ? "true" : "false", w.weight, weights[i],
            w.label, labels[i], w.note, i);
      }
    }
    const std::string inserted =
        send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", w.table, edits));
    EXPECT_TRUE(inserted.find("\"committed\"") != std::string::npos) << inserted;
    std::string deletes;
    for (int i = pairs + 1; i <= 2 * pairs; ++i) {
      deletes += fmt::format(R"({}{{"edit":"delete","id":{},"version":0}})", deletes.empty() ? "" : ",", i);
    }
    const std::string deleted =
        send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", w.table, deletes));
    EXPECT_TRUE(deleted.find("\"committed\"") != std::string::npos) << deleted;
    return w;
  }

  std::string restore(const std::string& table, const std::vector<int>& ids) {
    std::string list;
    for (int id : ids) list += fmt::format("{}{}", list.empty() ? "" : ",", id);
    return send(fmt::format(R"({{"command":"restore_deleted","args":{{"table":"{}","ids":[{}]}}}})", table, list));
  }

  std::string restore_all(const Wide& w) {
    std::vector<int> ids;
    for (int i = pairs + 1; i <= 2 * pairs; ++i) ids.push_back(i);
    return restore(w.table, ids);
  }

  std::string retype(const std::string& table, const std::string& field, const std::string& type,
                     const char* command = "change_field_type") {
    return send(fmt::format(R"({{"command":"{}","args":{{"table":"{}","field":"{}","field_type":{}}}}})", command,
                            table, field, type));
  }

  // Every column the table now has (bar the id and the stamps of when), as SQLite holds them.
  std::vector<std::string> stored_columns(const Reader& read, const std::string& table) {
    std::vector<std::string> out;
    for (const std::string& c : read.column(fmt::format("SELECT name FROM pragma_table_info('{}')", table))) {
      if (c != "_id" && c != "_created_at" && c != "_updated_at") out.push_back(c);
    }
    return out;
  }

  // The restored copy holds what its twin holds, column by column.
  void expect_like_twins(const Wide& w, const std::string& what, std::string_view except = "") {
    Reader read(engine->database.path);
    const auto columns = stored_columns(read, w.table);
    ASSERT_FALSE(columns.empty());
    for (int i = 1; i <= pairs; ++i) {
      for (const std::string& c : columns) {
        if (c == except) continue;
        const std::string sql = fmt::format(R"(SELECT quote("{}") FROM "{}" WHERE "_id" = {})", c, w.table, "{}");
        EXPECT_EQ(read.one(fmt::format(fmt::runtime(sql), i + pairs)), read.one(fmt::format(fmt::runtime(sql), i)))
            << what << ": column " << c << " of the record put back in place of " << i + pairs;
      }
    }
  }
};

struct DesignChange {
  const char* what;
  std::function<void(KeptCopiesDesign&, const Wide&)> make;
  // A column the twins may hold otherwise: a field made worked out gives every record whose typed-in
  // value differs from the formula's a new version, which is not known of a copy, whose value is
  // worked out as it comes back.
  const char* except = "";
};

TEST_F(KeptCopiesDesign, ARecordPutBackHoldsWhatItsTwinHoldsAfterEveryKindOfChange) {
  const auto type = [](KeptCopiesDesign& t, const std::string& table, const std::string& field, const char* to) {
    const std::string answer = t.retype(table, field, to);
    EXPECT_TRUE(answer.find("\"conversion\"") != std::string::npos) << answer;
  };
  const std::vector<DesignChange> changes = {
      {"nothing changed", [](KeptCopiesDesign&, const Wide&) {}},
      {"decimal to whole number", [&](auto& t, const Wide& w) { type(t, w.table, w.amount, R"({"kind":"integer"})"); }},
      {"whole number to decimal",
       [&](auto& t, const Wide& w) { type(t, w.table, w.count, R"({"kind":"decimal","scale":2,"currency":null})"); }},
      {"yes/no to text",
       [&](auto& t, const Wide& w) { type(t, w.table, w.flag, R"({"kind":"text","max_len":null})"); }},
      {"number to text",
       [&](auto& t, const Wide& w) { type(t, w.table, w.weight, R"({"kind":"text","max_len":null})"); }},
      {"text to whole number", [&](auto& t, const Wide& w) { type(t, w.table, w.label, R"({"kind":"integer"})"); }},
      {"text to short text",
       [&](auto& t, const Wide& w) { type(t, w.table, w.label, R"({"kind":"text","max_len":3})"); }},
      {"four changes in a row",
       [&](auto& t, const Wide& w) {
         type(t, w.table, w.amount, R"({"kind":"integer"})");
         type(t, w.table, w.count, R"({"kind":"text","max_len":null})");
         type(t, w.table, w.flag, R"({"kind":"text","max_len":null})");
         type(t, w.table, w.amount, R"({"kind":"decimal","scale":2,"currency":null})");
       }},
      {"renamed",
       [](auto& t, const Wide& w) {
         t.send(
             fmt::format(R"({{"command":"rename_field","args":{{"table":"{}","field":"{}","display_name":"Tally"}}}})",
                         w.table, w.count));
       }},
      {"dropped",
       [](auto& t, const Wide& w) {
         t.send(fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", w.table, w.note));
       }},
      {"added",
       [](auto& t, const Wide& w) {
         t.send(fmt::format(R"({{"command":"add_field","args":{{"table":"{}","field":{{"display_name":"Extra",)"
                            R"("field_type":{{"kind":"text","max_len":null}},"required":false,"unique":false,)"
                            R"("formula":null,"default_value":null}}}}}})",
                            w.table));
       }},
      {"worked out from a formula",
       [](auto& t, const Wide& w) {
         t.send(fmt::format(R"({{"command":"change_field_type","args":{{"table":"{}","field":"{}",)"
                            R"("field_type":{{"kind":"number"}},"formula":"Weight * 2"}}}})",
                            w.table, w.count));
       },
       "_version"},
  };
  for (const DesignChange& change : changes) {
    SCOPED_TRACE(change.what);
    const Wide w = make_wide();
    change.make(*this, w);
    const std::string back = restore_all(w);
    ASSERT_TRUE(back.find("\"committed\"") != std::string::npos) << back;
    expect_like_twins(w, change.what, change.except);
  }
  EXPECT_TRUE(engine->recently_deleted.size() <= Engine::deleted_capacity);
}

TEST_F(KeptCopiesDesign, TheCopiesAreCountedInThePlanAndTheirLossesWrittenToTheHistory) {
  const Wide w = make_wide();
  const std::string to = R"({"kind":"integer"})";
  const std::string plan = retype(w.table, w.amount, to, "check_field_type");
  const std::string done = retype(w.table, w.amount, to);
  // Of each twin and its copy: 10006.00, 700.00 and 0.00 are whole numbers; five are not.
  EXPECT_NE(plan.find(R"("kept":6,"lost":10)"), std::string::npos) << plan;
  EXPECT_NE(done.find(R"("kept":6,"lost":10)"), std::string::npos) << done;
  Reader read(engine->database.path);
  EXPECT_EQ(read.one(fmt::format(R"(SELECT count(*) FROM _sys_history WHERE table_ident = '{}' AND field_ident = '{}')"
                                 R"( AND kind = 'changed' AND row_id > {})",
                                 w.table, w.amount, pairs)),
            "5")
      << "one line for each copy's lost value";
  EXPECT_EQ(read.one(fmt::format(R"(SELECT count(*) FROM _sys_history WHERE table_ident = '{}' AND field_ident = '{}')"
                                 R"( AND kind = 'changed' AND row_id <= {})",
                                 w.table, w.amount, pairs)),
            "5");
  EXPECT_EQ(read.one(fmt::format(R"(SELECT quote("{}") FROM "{}" WHERE "_id" = 1)", w.amount, w.table)), "NULL");
}

TEST_F(KeptCopiesDesign, ACopyWhoseRequiredValueIsLostSaysSoAndTheOthersComeBack) {
  const Wide w = make_wide();
  // The twins of the copies that lose their label are emptied first, so the field may be required.
  std::string edits;
  for (int i : {1, 2, 4, 8}) {
    edits += fmt::format(R"({}{{"edit":"update","id":{},"version":0,"values":{{"{}":{{"type":"text","value":"1"}}}}}})",
                         edits.empty() ? "" : ",", i, w.label);
  }
  ASSERT_NE(send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", w.table, edits))
                .find("\"committed\""),
            std::string::npos);
  ASSERT_NE(
      send(fmt::format(R"({{"command":"set_field_required","args":{{"table":"{}","field":"{}","required":true}}}})",
                       w.table, w.label))
          .find("\"table\""),
      std::string::npos);
  const std::string done = retype(w.table, w.label, R"({"kind":"integer"})");
  ASSERT_NE(done.find("\"conversion\""), std::string::npos) << done;
  // Copy 10 held "n/a": it cannot come back, in words; copy 11 held "42" and does.
  const std::string refused = restore(w.table, {pairs + 2});
  EXPECT_NE(refused.find("undelete.requiredLost"), std::string::npos) << refused;
  EXPECT_NE(refused.find("is required"), std::string::npos) << refused;
  const std::string back = restore(w.table, {pairs + 3});
  EXPECT_NE(back.find("\"committed\""), std::string::npos) << back;
  Reader read(engine->database.path);
  EXPECT_EQ(read.one(fmt::format(R"(SELECT quote("{}") FROM "{}" WHERE "_id" = {})", w.label, w.table, pairs + 3)),
            "42");
}

TEST_F(KeptCopiesDesign, ADesignChangeTheCopiesMissedIsToldNotFailedOn) {
  const Wide w = make_wide();
  // Made beside the engine's own commands, as nothing of the program does: the copies still hold the note.
  ASSERT_TRUE(schema_change::drop_field(engine->database, w.table, w.note));
  const std::string refused = restore(w.table, {pairs + 1});
  EXPECT_NE(refused.find("undelete.designChanged"), std::string::npos) << refused;
  EXPECT_EQ(refused.find("internal"), std::string::npos) << refused;
  const Wide other = make_wide();
  EXPECT_NE(restore(other.table, {pairs + 1}).find("\"committed\""), std::string::npos) << "silent on an ordinary day";
}

TEST_F(KeptCopiesDesign, ADeleteOfMoreThanTheKeptNumberSaysWhyTheFirstOnesAreGone) {
  const Wide w = make_wide();
  const int many = static_cast<int>(Engine::deleted_capacity) + 10;
  std::string edits;
  for (int i = 0; i < many; ++i) {
    edits += fmt::format(R"({}{{"edit":"insert","values":{{"{}":{{"type":"integer","value":{}}}}}}})",
                         edits.empty() ? "" : ",", w.count, i);
  }
  ASSERT_NE(send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", w.table, edits))
                .find("\"committed\""),
            std::string::npos);
  const int first = 2 * pairs + 1;
  std::string deletes;
  for (int id = first; id < first + many; ++id) {
    deletes += fmt::format(R"({}{{"edit":"delete","id":{},"version":0}})", deletes.empty() ? "" : ",", id);
  }
  ASSERT_NE(send(fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}]}}}})", w.table, deletes))
                .find("\"committed\""),
            std::string::npos);
  const std::string pushed = restore(w.table, {first});
  EXPECT_NE(pushed.find("undelete.pushedOut"), std::string::npos) << pushed;
  EXPECT_EQ(pushed.find("too long ago"), std::string::npos) << pushed;
  // A record never deleted here is still told as before, and the last ones deleted come back.
  EXPECT_NE(restore(w.table, {1}).find("undelete.gone"), std::string::npos);
  EXPECT_NE(restore(w.table, {first + many - 1}).find("\"committed\""), std::string::npos);
  // After their age the marks go with the copies.
  now += Engine::deleted_keep;
  EXPECT_NE(restore(w.table, {first}).find("undelete.gone"), std::string::npos);
  EXPECT_TRUE(engine->pushed_out_deleted.empty());
}

// The failing-disk layer is in place before the fixture opens its engine, so the engine's
// connection goes through it.
struct KeptCopiesOnAFailingDisk : KeptCopiesDesign {
  testing::FaultyFiles faults;
  void TearDown() override { engine.reset(); }
};

// A change of design whose commit the disk refuses leaves the table as it was, and the kept copies
// with it: each record put back holds what its twin holds, the change made or not.
TEST_F(KeptCopiesOnAFailingDisk, TheCopiesChangeWithTheCommitOrNotAtAll) {
  struct Case {
    const char* what;
    bool drop;
    std::optional<testing::Fault> fault;
    // The disk's room left, in bytes, for the database and its log: a full disk that a write over
    // bytes the log already holds finds full too.
    std::optional<sqlite3_int64> room = std::nullopt;
  };
  for (const Case c : {Case{"text to whole number, an I/O error at the commit", false, testing::Fault::io_error},
                       Case{"dropped, an I/O error at the commit", true, testing::Fault::io_error},
                       Case{"text to whole number, the disk full at the commit", false, std::nullopt, 0},
                       Case{"dropped, the disk full at the commit", true, std::nullopt, 0},
                       Case{"text to whole number, the disk full midway through the commit", false, std::nullopt, 8192},
                       Case{"dropped, the disk full midway through the commit", true, std::nullopt, 8192},
                       Case{"text to whole number on an ordinary day", false, std::nullopt},
                       Case{"dropped on an ordinary day", true, std::nullopt}}) {
    SCOPED_TRACE(c.what);
    const Wide w = make_wide();
    if (c.fault) faults.arm({testing::FaultyFile::log, testing::FaultyCall::write, 1, *c.fault, 0});
    if (c.room) faults.leave_room(*c.room);
    const int made_before = faults.faults_made();
    const std::string changed =
        c.drop
            ? send(fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", w.table, w.label))
            : retype(w.table, w.label, R"({"kind":"integer"})");
    const bool faulted = faults.faults_made() > made_before;
    faults.clear();
    const bool made = !changed.starts_with(R"({"error")");
    const bool failing = c.fault || c.room;
    EXPECT_EQ(made, !failing) << changed;
    EXPECT_EQ(faulted, failing) << "the fault was met";
    if (c.room) EXPECT_NE(changed.find("disk.full"), std::string::npos) << "told the disk is full: " << changed;
    const std::string back = restore_all(w);
    ASSERT_TRUE(back.find("\"committed\"") != std::string::npos) << back;
    expect_like_twins(w, c.what);
  }
}

}  // namespace kept_copies_design_test
}  // namespace velk::core::engine
