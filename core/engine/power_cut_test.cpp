// The engine on a lived-in database whose power is cut at each write or sync of a road in turn, and
// whose disk fails each of them in turn: after each cut the file opens as a person opens it when the
// power returns, passes SQLite's integrity check, holds every change whose commit was on the disk,
// holds no change in part, and leaves no side file behind.
//
// The log is kept with synchronous=NORMAL: a commit is written into the log and acknowledged, and
// the log is synced at the checkpoint after it. A commit acknowledged after the last sync of the log
// may be lost by a cut, as SQLite allows; one acknowledged before it never is.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/files/faulty_files_testing.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/engine/lived_in_testing.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::engine {
namespace power_cut_test {

namespace t = velk::core::testing;
namespace fs = std::filesystem;

// The numbers of steps of a road whose work a file's contents show done; none when it holds a
// step in part, or steps out of their order.
using Steps = std::set<int>;

// One request of a road; false when the engine refused it.
using Step = std::function<bool(Engine&)>;

struct Road {
  std::string what;
  std::vector<Step> steps;
  std::function<Steps(const Connection&)> made;
  // Every how many writes and syncs a cut falls: 1 for a road cheap enough to be cut at each.
  int stride = 1;
};

// The cuts and failures a sweep made, and how many of them left the file as it should be.
struct Tally {
  int points = 0;
  int passed = 0;
  int lost = 0;  // cuts that lost a commit acknowledged after the log's last sync, as SQLite allows
  std::string text() const { return fmt::format("{} of {} passed, {} lost an unsynced commit", passed, points, lost); }
};

std::int64_t number(const Connection& db, const std::string& sql) {
  auto got = db.first_int64(sql);
  return got && *got ? **got : -1;
}

std::string words(const Connection& db, const std::string& sql) {
  auto got = db.first_text(sql);
  return got && *got ? **got : std::string("(none)");
}

// The orders' weights, in the order of their records, as text.
std::string weights_of(const Connection& db, const LivedIn& lived) {
  return words(db, fmt::format("SELECT group_concat(CAST({} AS TEXT), '|') FROM (SELECT {} FROM {} ORDER BY \"_id\")",
                               db::quote_ident(lived.fields[3]), db::quote_ident(lived.fields[3]),
                               db::quote_ident(lived.orders)));
}

bool acknowledged(Engine& e, const std::string& request) {
  const std::string answer = handle_request_text(e, t::full_caller, request);
  return answer.find(R"("error":)") == std::string::npos;
}

// The checkpoints after each request wait at this gate until the test has seen the answer, so that
// the syncs counted at an answer are those before it, never the checkpoint's own.
class CheckpointGate {
 public:
  void hold(CheckpointTurn& turn) {
    turn.set_before_run([this] {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [this] { return open_; });
    });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The lived-in database, closed as a window closes it; each cut starts from a copy of it.
struct PowerCut : LivedInFixture {
  fs::path file;
  fs::path kept;
  std::vector<std::string> designs;  // the whole file's designs at work, as the roads leave them
  std::int64_t orders = 0;           // the records of the table of every field type
  std::string weights;               // and their weights

  void SetUp() override {
    LivedInFixture::SetUp();
    file = engine->database.path;
    designs = answers_to(*engine, file_at_work_requests());
    orders = number(engine->database.connection, "SELECT count(*) FROM " + db::quote_ident(lived.orders));
    weights = weights_of(engine->database.connection, lived);
    engine.reset();
    kept = folder / "lived-in.kept";
    fs::copy_file(file, kept);
  }

  // The engine on a fresh copy of the lived-in file, through the layer.
  void start_over() {
    for (const char* side : {"-wal", "-shm", "-journal"}) fs::remove(file.string() + side);
    fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
    auto opened = db::open_database_file(file, rebuild_view_at_opening);
    ASSERT_TRUE(opened) << opened.error().text();
    EngineHooks hooks;
    hooks.purge_old_history = [](Database&) {};
    hooks.journal = [](std::string_view) {};
    engine = new_engine(std::move(*opened), {}, std::move(hooks));
    engine->checkpoint_turn.settle();
  }

  // Opens the file as a person does when the power returns, and checks what it holds: `least` to
  // `most` steps of the road done, and, when `designs_too`, the whole file's designs as they were
  // (a few requests, so a sweep asks them at some points only). The steps the file holds.
  Steps opens_holding(const Road& road, int least, int most, bool designs_too) {
    auto opened = db::open_database_file(file, rebuild_view_at_opening);
    EXPECT_TRUE(opened) << opened.error().text();
    if (!opened) return {};
    EngineHooks hooks;
    hooks.journal = [](std::string_view) {};
    engine = new_engine(std::move(*opened), {}, std::move(hooks));
    velk::ignore(settle_imports_at_opening(*engine), "the half-made table is dropped; what it says is the window's");
    const Connection& db = engine->database.connection;
    EXPECT_EQ(words(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(number(db, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
    const Steps made = road.made(db);
    bool within = false;
    for (int step : made) within = within || (step >= least && step <= most);
    EXPECT_TRUE(within) << "the file holds steps {" << fmt::format("{}", fmt::join(made, ",")) << "}; between " << least
                        << " and " << most << " were acknowledged or begun";
    if (designs_too) EXPECT_EQ(answers_to(*engine, file_at_work_requests()), designs);
    engine.reset();
    for (const char* side : {"-wal", "-shm", "-journal"})
      EXPECT_FALSE(fs::exists(file.string() + side)) << side << " left beside the file once it closed";
    return made;
  }
  int failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

  // Runs the road once the layer is set as the test wants; the steps it finished (acknowledged) and
  // those of them whose answer a sync of the log followed, so that they are on the disk.
  struct Ran {
    int acknowledged = 0;
    int on_disk = 0;
    bool refused = false;
  };
  Ran run_road(const Road& road, t::FaultyFiles& layer) {
    CheckpointGate gate;
    gate.hold(engine->checkpoint_turn);
    std::vector<int> syncs_at_answer;
    Ran ran;
    for (const Step& step : road.steps) {
      const bool done = step(*engine);
      if (done) syncs_at_answer.push_back(layer.log_syncs());
      gate.open();
      engine->checkpoint_turn.settle();
      gate.close();
      if (!done) {
        ran.refused = true;
        break;
      }
      ++ran.acknowledged;
    }
    gate.open();
    engine->checkpoint_turn.set_before_run({});
    for (int synced : syncs_at_answer) ran.on_disk += layer.log_syncs() > synced ? 1 : 0;
    return ran;
  }

  // Cuts the power at every `stride`-th write or sync of the road, from the first until one past
  // its last, and checks the file after each.
  Tally sweep_cuts(const Road& road, t::AfterCut after) {
    Tally tally;
    for (int at = 1;; at += road.stride) {
      SCOPED_TRACE(fmt::format("{}: the power cut at write or sync {}", road.what, at));
      bool cut = false;
      Ran ran;
      {
        t::FaultyFiles layer;
        start_over();
        if (!engine) return tally;
        layer.cut_power_at(at);
        ran = run_road(road, layer);
        cut = layer.power_is_cut();
        layer.cut_power();
        // Let go as the power cut lets go: the stop's checkpoint and its deletion of the log fail.
        engine.reset();
        layer.bring_power_back(after);
      }
      // A step the cut fell in may be on the disk or not; a step after it was never sent.
      const int most = ran.acknowledged + (ran.refused ? 1 : 0);
      const int before = failures();
      const Steps made = opens_holding(road, ran.on_disk, most, tally.points++ % 8 == 0);
      if (failures() == before) ++tally.passed;
      if (!made.empty() && *made.rbegin() < ran.acknowledged) ++tally.lost;
      if (!cut) {
        EXPECT_EQ(ran.acknowledged, static_cast<int>(road.steps.size())) << "a road the power never cut";
        return tally;
      }
    }
  }

  // The disk fails the `at`-th write or sync once, for each `at` in turn until the road meets no
  // fault: the road stops at the first request refused, as a person does at the error, and the file
  // then holds every step acknowledged and nothing of the refused one.
  Tally sweep_failures(const Road& road, t::Fault fault) {
    Tally tally;
    for (int at = 1;; at += road.stride) {
      SCOPED_TRACE(fmt::format("{}: write or sync {} failed", road.what, at));
      int made = 0;
      Ran ran;
      {
        t::FaultyFiles layer;
        start_over();
        if (!engine) return tally;
        layer.arm({t::FaultyFile::any, t::FaultyCall::any, at, fault, 1});
        ran = run_road(road, layer);
        made = layer.faults_made();
        layer.clear();
        engine.reset();
      }
      const int before = failures();
      velk::ignore(opens_holding(road, ran.acknowledged, ran.acknowledged, tally.points++ % 8 == 0),
                   "what it holds is checked against what was acknowledged");
      if (failures() == before) ++tally.passed;
      if (made == 0) return tally;
    }
  }
};

// Records saved one by one into the table of every field type, each with a note of its own.
Road saves(const LivedIn& lived, std::int64_t orders, int count) {
  Road road;
  road.what = fmt::format("{} saves", count);
  const auto& f = lived.fields;
  for (int i = 1; i <= count; ++i) {
    road.steps.push_back([&lived, f, i](Engine& e) {
      return acknowledged(
          e,
          fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{)"
                      R"("{}":{{"type":"text","value":"Cake"}},"{}":{{"type":"text","value":"saved {}"}},)"
                      R"("{}":{{"type":"integer","value":{}}},"{}":{{"type":"date","value":"2027-01-{:02}"}}}}}}]}}}})",
                      lived.orders, f[0], f[1], i, f[2], i, f[6], i));
    });
  }
  road.made = [&lived, orders, count](const Connection& db) -> Steps {
    const std::string table = db::quote_ident(lived.orders);
    const std::string note = db::quote_ident(lived.fields[1]);
    const std::int64_t saved = number(db, fmt::format("SELECT count(*) FROM {} WHERE {} LIKE 'saved %'", table, note));
    for (int i = 1; i <= saved; ++i) {
      if (number(db, fmt::format("SELECT count(*) FROM {} WHERE {} = 'saved {}'", table, note, i)) != 1) return {};
    }
    if (saved > count || number(db, "SELECT count(*) FROM " + table) != orders + saved) return {};
    return {static_cast<int>(saved)};
  };
  return road;
}

// A new table filled in batches, sent as the import sends them: the table made with the run it
// belongs to, then each batch a commit that counts its rows to the run. An import the cut leaves
// unfinished is dropped at the next opening, so its table is there whole or not at all.
Road import_of(int batches, int rows) {
  Road road;
  road.what = fmt::format("an import of {} batches", batches);
  auto table = std::make_shared<std::string>();
  auto name = std::make_shared<std::string>();
  const std::string run = fmt::format(R"("import_run":{{"file":"delivered.csv","rows":{}}})", batches * rows);
  road.steps.push_back([=](Engine& e) {
    const std::string made = handle_request_text(
        e, t::full_caller,
        R"({"command":"create_table","args":{"display_name":"Delivered","fields":[)"
        R"({"display_name":"Name","field_type":{"kind":"text"}},{"display_name":"Amount","field_type":{"kind":"integer"}}],)" +
            run + "}}");
    std::smatch m;
    if (!std::regex_search(made, m, std::regex(R"re("ident":"([^"]*)")re"))) return false;
    *table = m[1];
    *name = lived_in::ident_after(made, "Name");
    return true;
  });
  for (int b = 0; b < batches; ++b) {
    road.steps.push_back([=](Engine& e) {
      std::string edits;
      for (int i = 0; i < rows; ++i) {
        edits += fmt::format(
            R"({}{{"edit":"insert","values":{{"{}":{{"type":"text","value":"delivered {} of a long enough name"}}}}}})",
            i == 0 ? "" : ",", *name, b * rows + i);
      }
      const bool done = acknowledged(
          e, fmt::format(R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{}],{}}}}})", *table, edits, run));
      // As the import does on a refused batch: what it made is dropped.
      if (!done)
        velk::ignore(acknowledged(e, fmt::format(R"({{"command":"drop_table","args":{{"table":"{}"}}}})", *table)),
                     "a table not dropped now is dropped at the next opening, as its run never finished");
      return done;
    });
  }
  road.made = [batches, rows](const Connection& db) -> Steps {
    const std::string ident = words(db, "SELECT table_ident FROM _sys_table_meta WHERE display_name = 'Delivered'");
    if (ident == "(none)") {
      Steps unfinished;
      for (int s = 0; s <= batches; ++s) unfinished.insert(s);
      return unfinished;
    }
    if (number(db, "SELECT count(*) FROM " + db::quote_ident(ident)) != batches * rows) return {};
    return {batches + 1};
  };
  return road;
}

// The weight of every order turned into text, and back, as the person who undoes a type change
// changes it back: the file holds the field at one type or the other, with every value as it was.
Road type_change_undone(const LivedIn& lived, std::string values) {
  Road road;
  road.what = "a type change undone";
  const std::string weight = lived.fields[3];
  for (const char* kind : {"text", "number"}) {
    road.steps.push_back([&lived, weight, kind](Engine& e) {
      return acknowledged(e, fmt::format(R"({{"command":"change_field_type","args":{{"table":"{}","field":"{}",)"
                                         R"("field_type":{{"kind":"{}"}}}}}})",
                                         lived.orders, weight, kind));
    });
  }
  road.made = [&lived, weight, values](const Connection& db) -> Steps {
    if (weights_of(db, lived) != values) return {};
    const std::string type = words(db, fmt::format("SELECT type_tag FROM _sys_field_meta WHERE table_ident = {} AND "
                                                   "field_ident = {}",
                                                   db::quote_literal(lived.orders), db::quote_literal(weight)));
    if (type == "number") return {0, 2};
    if (type == "text") return {1};
    return {};
  };
  return road;
}

// Each road is cut at every `synced`-th write or sync (the saves at each, the others at fewer to
// keep the sweep within a few seconds), torn at fewer (the torn form differs from the plain cut
// only where a write was pending), and failed at fewer again; run at a stride of one, every cut and
// failure of these roads passes as well.
struct Strides {
  int synced;
  int torn;
  int failing;
};

void sweep_all(PowerCut& fixture, Road road, Strides strides, bool full_too) {
  Tally synced;
  road.stride = strides.synced;
  if (strides.synced > 0) synced = fixture.sweep_cuts(road, t::AfterCut::synced);
  road.stride = strides.torn;
  Tally torn = fixture.sweep_cuts(road, t::AfterCut::last_write_torn);
  road.stride = strides.failing;
  Tally failing = fixture.sweep_failures(road, t::Fault::io_error);
  Tally full;
  if (full_too) {
    road.stride = strides.failing * 2 + 1;
    full = fixture.sweep_failures(road, t::Fault::full);
  }
  for (const Tally* tally : {&synced, &torn, &failing, &full}) EXPECT_EQ(tally->passed, tally->points);
  if (strides.synced > 0) ::testing::Test::RecordProperty("cut", synced.text());
  ::testing::Test::RecordProperty("torn", torn.text());
  ::testing::Test::RecordProperty("I/O error", failing.text());
  if (full_too) ::testing::Test::RecordProperty("full disk", full.text());
}

// Two records saved one after the other, each a commit of one record.
TEST_F(PowerCut, SavesLoseNothingTheLogHadSynced) {
  Road road = saves(lived, orders, 2);
  road.stride = 1;
  const Tally synced = sweep_cuts(road, t::AfterCut::synced);
  // The layer keeps only what was synced: some cut fell after an answer and before the sync after it.
  EXPECT_GE(synced.lost, 1);
  EXPECT_EQ(synced.passed, synced.points);
  RecordProperty("cut at each", synced.text());
  sweep_all(*this, road, {0, 5, 4}, false);
}

// An import of two batches, about a hundred and forty writes and syncs.
TEST_F(PowerCut, AnImportIsThereWholeOrNotAtAll) { sweep_all(*this, import_of(2, 100), {9, 17, 13}, true); }

// A type change and its undoing, about eighty writes and syncs, each costly to open after.
TEST_F(PowerCut, ATypeChangeAndItsUndoingKeepEveryValue) {
  sweep_all(*this, type_change_undone(lived, weights), {9, 19, 15}, false);
}

}  // namespace power_cut_test
}  // namespace velk::core::engine
