// The roads that write a database that has lived, each killed at any moment in a child process with
// its own engine: a field added, renamed and dropped on the table of every field type; records added,
// changed and deleted; mail filed on the people. After each kill the file is whole, every design
// answers as before and the records it held are there; what the road itself wrote is whole or absent.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>

#include "core/backup/backup_settings.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/take_snapshot.hpp"
#include "core/db/integrity/integrity.hpp"
#include "core/db/formats/old_formats_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/files/kill_child_testing.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace lived_in_kill_test {

std::unique_ptr<Engine> open_engine(const std::filesystem::path& file) {
  auto db = db::open_database_file(file, rebuild_view_at_opening);
  if (!db) return nullptr;
  return new_engine(std::move(*db));
}

std::string send(Engine& e, const std::string& request) {
  return handle_request_text(e, testing::full_caller, request);
}

// The designs' answers with the counts that a road adding records rightly moves taken out: how many
// records a table holds, a counter's next number, how many originals the mail keeps.
std::vector<std::string> without_counts(std::vector<std::string> answers) {
  static const std::regex counts(R"re("(total|table_total|next)":[0-9]+|"kept_originals":\{[^}]*\})re");
  for (std::string& answer : answers) answer = std::regex_replace(answer, counts, "");
  return answers;
}

struct LivedInKills : LivedInFixture {
  std::filesystem::path file;
  std::vector<std::string> working;  // the designs' answers, with the records the lived-in file holds

  void SetUp() override {
    LivedInFixture::SetUp();
    file = engine->database.path;
    mail_held =
        static_cast<int>(engine->database.connection.first_int64("SELECT count(*) FROM " + db::quote_ident(lived.mail))
                             .value()
                             .value_or(0));
    working = designs_at_work(*engine, lived, orders_held, mail_held);
    for (const std::string& answer : working) EXPECT_FALSE(answer.starts_with(R"({"error")")) << answer;
    engine.reset();  // no connection crosses the fork
  }

  // The records the lived-in file holds when made: three orders not deleted, and its mail.
  static constexpr int orders_held = 3;
  int mail_held = 0;

  // Runs `road` in a child on its own engine over and over, killed `fraction` of one run after the
  // first run; then opens the file again and checks it is whole and every design still answers.
  template <class Road>
  std::unique_ptr<Engine> kill_and_reopen(double fraction, Road road) {
    testing::run_and_kill(fraction, [&](const auto& report) {
      auto own = open_engine(file);
      if (!own) ::_exit(2);
      for (int run = 0;; ++run) road(*own, run, report);
    });
    auto again = open_engine(file);
    EXPECT_TRUE(again) << "the file does not open after the kill";
    if (!again) return nullptr;
    EXPECT_EQ(again->database.connection.first_text("PRAGMA integrity_check").value().value_or(""), "ok");
    auto findings = db::check_integrity(again->database.connection);
    EXPECT_TRUE(findings) << findings.error().text();
    if (findings) {
      for (const db::IntegrityFinding& f : *findings) ADD_FAILURE() << "[" << f.kind << "] " << f.text;
    }
    return again;
  }

  std::int64_t count(Engine& e, const std::string& sql) {
    return e.database.connection.first_int64(sql).value().value_or(-1);
  }
};

TEST_F(LivedInKills, AddingRenamingAndDroppingAFieldLosesNothing) {
  const std::string& t = lived.orders;
  int kills = 0;
  for (const double fraction : testing::kill_fractions) {
    auto again = kill_and_reopen(fraction, [&](Engine& e, int, const auto& report) {
      const std::string added = send(e, fmt::format(R"({{"command":"add_field","args":{{"table":"{}","field":)"
                                                    R"({{"display_name":"Extra","field_type":{{"kind":"text"}}}}}}}})",
                                                    t));
      report();
      const std::string extra = lived_in::ident_after(added, "Extra");
      send(e, fmt::format(
                  R"({{"command":"rename_field","args":{{"table":"{}","field":"{}","display_name":"Extra two"}}}})", t,
                  extra));
      report();
      send(e, fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", t, extra));
      report();
    });
    ++kills;
    ASSERT_TRUE(again) << "kill " << kills;
    // The field the kill left, by either name, is whole: it goes like any other.
    const std::string described = send(*again, R"({"command":"describe_table","args":{"table":")" + t + R"("}})");
    for (const char* left : {"Extra", "Extra two"}) {
      const std::string extra = lived_in::ident_after(described, left);
      if (extra.empty()) continue;
      const std::string dropped =
          send(*again, fmt::format(R"({{"command":"drop_field","args":{{"table":"{}","field":"{}"}}}})", t, extra));
      EXPECT_FALSE(dropped.starts_with(R"({"error")")) << "kill " << kills << ": " << dropped;
    }
    for (const std::string& field : lived.fields) {
      EXPECT_NE(described.find(R"("ident":")" + field + '"'), std::string::npos) << "kill " << kills << ": " << field;
    }
    EXPECT_EQ(designs_at_work(*again, lived, orders_held, mail_held), working) << "kill " << kills;
  }
  std::cout << "[ kills    ] " << kills << " adding, renaming and dropping a field on the lived-in database\n";
}

TEST_F(LivedInKills, CommitsLoseNothing) {
  const std::string& t = lived.orders;
  const std::string qty = lived.fields[2];
  const std::string item = lived.fields[0];
  static const std::regex inserted(R"re("inserted":\[([0-9]+)\])re");
  int kills = 0;
  for (const double fraction : testing::kill_fractions) {
    auto again = kill_and_reopen(fraction, [&](Engine& e, int run, const auto& report) {
      const std::string added = send(
          e, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{)"
                         R"("{}":{{"type":"text","value":"Cake"}},"{}":{{"type":"integer","value":{}}}}}}}]}}}})",
                         t, item, qty, run));
      report();
      std::smatch m;
      if (!std::regex_search(added, m, inserted)) return;
      const std::string id = m[1];
      send(e, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"update","id":{},)"
                          R"("version":0,"values":{{"{}":{{"type":"integer","value":{}}}}}}}]}}}})",
                          t, id, qty, run + 1));
      report();
      send(e, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"delete","id":{},)"
                          R"("version":1}}]}}}})",
                          t, id));
      report();
    });
    ++kills;
    ASSERT_TRUE(again) << "kill " << kills;
    EXPECT_EQ(without_counts(designs_at_work(*again, lived, orders_held, mail_held)), without_counts(working))
        << "kill " << kills;
    // A record the kill left behind is one whole commit: its item, and the quantity it was given first
    // or the one after.
    const std::string table = db::quote_ident(t);
    EXPECT_EQ(
        count(*again, fmt::format("SELECT count(*) FROM {} WHERE \"_id\" > 4 AND ({} IS NOT 'Cake' OR {} IS NULL)",
                                  table, db::quote_ident(item), db::quote_ident(qty))),
        0)
        << "kill " << kills;
  }
  std::cout << "[ kills    ] " << kills << " committing records on the lived-in database\n";
}

TEST_F(LivedInKills, FilingMailLosesNothing) {
  const std::string& mail = lived.mail;
  int kills = 0;
  int filed = 0;  // names each message apart over every kill, so none is taken for one filed before
  for (const double fraction : testing::kill_fractions) {
    filed += 1000;
    auto again = kill_and_reopen(fraction, [&](Engine& e, int run, const auto& report) {
      const std::string subject = "Filed-" + std::to_string(filed + run);
      send(e,
           fmt::format(R"({{"command":"add_messages","args":{{"table":"{}","files":[{{"name":"{}.eml","bytes":{}}}],)"
                       R"("record":null}}}})",
                       mail, subject, lived_in::base64_of(lived_in::message("ann@example.com", subject))));
      report();
    });
    ++kills;
    ASSERT_TRUE(again) << "kill " << kills;
    EXPECT_EQ(without_counts(designs_at_work(*again, lived, orders_held, mail_held)), without_counts(working))
        << "kill " << kills;
    // Each message kept is kept with its file, and each file with its bytes.
    const std::string table = db::quote_ident(mail);
    const std::string ident = db::quote_literal(mail);
    EXPECT_EQ(count(*again, fmt::format("SELECT count(*) FROM {} m WHERE NOT EXISTS (SELECT 1 FROM _sys_message_files "
                                        "f WHERE f.table_ident = {} AND f.row_id = m.\"_id\")",
                                        table, ident)),
              0)
        << "kill " << kills;
    EXPECT_EQ(count(*again, fmt::format("SELECT count(*) FROM _sys_message_files f WHERE f.table_ident = {} AND ("
                                        "NOT EXISTS (SELECT 1 FROM {} m WHERE m.\"_id\" = f.row_id) OR NOT EXISTS "
                                        "(SELECT 1 FROM _sys_message_bytes b WHERE b.table_ident = f.table_ident AND "
                                        "b.sha256 = f.sha256))",
                                        ident, table)),
              0)
        << "kill " << kills;
  }
  std::cout << "[ kills    ] " << kills << " filing mail on the lived-in database\n";
}

// A migration from the oldest format killed at any moment and finished at the next opening leaves a
// file that lives as a new one does: every design can be made in it, and its snapshot is whole.
TEST(LivedInAfterAKilledMigration, TheFileLivesAndIsBackedUpLikeANewOne) {
  namespace b = core::backup;
  int kills = 0;
  for (const double fraction : testing::kill_fractions) {
    testing::TestFolder folder;
    constexpr int files = 3;
    const auto file = [&](int i) { return folder / ("m" + std::to_string(i) + ".vlk"); };
    for (int i = 0; i < files; ++i) ASSERT_TRUE(testing::write_old_format_file(file(i), 1));
    testing::run_and_kill(fraction, [&](const auto& report) {
      for (int i = 0; i < files; ++i) {
        (void)db::check_database_file(file(i));
        report();
      }
    });
    ++kills;
    // The file the kill most likely landed in is the one lived in.
    const auto path = file(0);
    {
      auto db = db::open_database_file(path, rebuild_view_at_opening);
      ASSERT_TRUE(db) << "kill " << kills << ": " << db.error().text();
      ASSERT_TRUE(db->connection.exec(testing::people_setup));
      auto engine = new_engine(std::move(*db));
      // The old file's own tables stay, and are backed up with the rest.
      const LivedIn lived = live_in(*engine);
      for (const std::string& failure : lived.failures) ADD_FAILURE() << "kill " << kills << ": " << failure;
    }
    const b::BackupSettings settings = b::default_backup_settings(path);
    auto taken = b::take_snapshot(path, settings, {});
    ASSERT_TRUE(taken) << b::backup_error_text(taken.error());
    const auto* kept = std::get_if<b::snapshot_outcome::Taken>(&taken->kind);
    ASSERT_NE(kept, nullptr) << "kill " << kills;
    auto info = b::read_snapshot_info(kept->path);
    ASSERT_TRUE(info) << b::backup_error_text(info.error());
    EXPECT_TRUE(info->problems.empty()) << "kill " << kills << ": " << b::problem_list(info->problems, "", "; ");
  }
  std::cout << "[ kills    ] " << kills << " migrating from the oldest format, then lived in\n";
}

}  // namespace lived_in_kill_test
}  // namespace velk::core::engine
