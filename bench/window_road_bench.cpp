// The window's road for one engine call, from the page's call text to the envelope text the page
// gets back, through the real command bridge, window layer and engine: `ping`, and `query_rows` of 50
// records sorted by a text field (with its index).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "shell/app_window_layer.hpp"
#include "shell/bridge/command_bridge.hpp"
#include "shell/calls/page_call.hpp"
#include "shell/recording_window_host_testing.hpp"
#include "shell/shell.hpp"

namespace window_road_bench {

using namespace velk::shell;

struct Road {
  // Removed last, after the window layer below has stopped the database's backups into it.
  velk::core::testing::TestFolder place;
  std::filesystem::path folder = place.path();
  AppContext context = generate_context();
  AppWindowLayer layer{std::string(velk::core::db::program_version)};
  RecordingWindowHost host;
  Shell shell{context, layer, host, [](std::string_view) {}};
  CommandBridge bridge{shell};

  explicit Road(std::int64_t records) {
    const std::filesystem::path path = folder / "Road.vlk";
    {
      auto db = velk::core::db::create_database_file(path, "Road");
      if (!db || !db->connection.exec(people(records))) std::abort();
    }
    layer.grant_open(path.string());  // as if the open dialog had chosen it
    must(answer(fmt::format(R"({{"name":"open_database","args":{{"path":"{}","createAs":null}}}})", path.string())));
  }

  // The table the page reads, filled with `count` records.
  static std::string people(std::int64_t count) {
    return fmt::format(
        "CREATE TABLE people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT, "
        "qty INTEGER);"
        "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('people', 'People');"
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
        " ('people', 'name', 'Name', 'text', '{{\"kind\":\"text\"}}', 1),"
        " ('people', 'qty', 'Qty', 'integer', '{{\"kind\":\"integer\"}}', 2);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < {0}) "
        "INSERT INTO people (name, qty) SELECT printf('name %08d', (x * 7919) % {0}), x FROM c;"
        "CREATE INDEX idx_people_name ON people (name COLLATE velk_text);",
        count);
  }

  static std::string engine_call(std::string_view command) {
    return fmt::format(R"({{"name":"execute","args":{{"command":{}}}}})", command);
  }

  // What the window does with one call of its page, on the calling thread.
  std::string answer(std::string_view call_text) {
    auto call = read_page_call(call_text);
    if (!call) return "refused";
    return reply_envelope_text(bridge.call_text("main", call->name, call->args));
  }

  static void must(const std::string& envelope) {
    if (!envelope.starts_with(R"({"ok":)")) {
      fmt::print(stderr, "window road set-up failed: {}\n", envelope);
      std::abort();
    }
  }
};

Road* road = nullptr;

void BM_WindowPing(benchmark::State& state) {
  const std::string call = Road::engine_call(R"({"command":"ping","args":{"token":"t"}})");
  for (auto _ : state) benchmark::DoNotOptimize(road->answer(call));
}

void BM_WindowQueryRows(benchmark::State& state) {
  const std::string call = Road::engine_call(
      R"({"command":"query_rows","args":{"table":"people","find":null,"sort":[{"field":"name","descending":false}],"offset":0,"limit":50}})");
  Road::must(road->answer(call));
  for (auto _ : state) benchmark::DoNotOptimize(road->answer(call));
}

int run(int argc, char** argv) {
  std::int64_t records = velk::bench::take_records_flag(argc, argv, 10'000);
  if (velk::bench::take_small_flag(argc, argv)) records = 100;
  Road r(records);
  road = &r;
  benchmark::RegisterBenchmark("window/ping", BM_WindowPing)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("window/query_rows_50", BM_WindowQueryRows)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace window_road_bench
