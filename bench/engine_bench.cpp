// The engine's part of the window's road for ping and describe_table on a 50-field table (the page's
// command as the bridge reads it, the engine, the answer's text), against a direct C++ call in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/db/files/create_database.hpp"
#include "core/engine/engine.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/protocol/response_json.hpp"

namespace engine_bench {

using namespace velk::core::engine;

// A table of `fields` text fields.
std::string wide_table(int fields) {
  std::string create = "CREATE TABLE t_wide (\"_id\" INTEGER PRIMARY KEY";
  std::string meta = "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_wide', 'Wide');";
  for (int i = 0; i < fields; ++i) {
    create += fmt::format(", f{} TEXT", i);
    meta += fmt::format(
        "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) "
        "VALUES ('t_wide', 'f{0}', 'Field {0}', 'text', '{{\"kind\":\"text\"}}', {0});",
        i);
  }
  return create + ");" + meta;
}

struct Bench : velk::bench::BenchEngine {
  explicit Bench(int fields) : BenchEngine("engine", wide_table(fields)) {}
};

Bench* bench = nullptr;

void BM_PingThroughEngine(benchmark::State& state) {
  const std::string request = R"({"command":"ping","args":{"token":"abc123"}})";
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}

void BM_PingDirect(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    (void)write_response(Response::make<ResponseKind::pong>({"abc123"}), out);
    benchmark::DoNotOptimize(out);
  }
}

void BM_DescribeTableThroughEngine(benchmark::State& state) {
  const std::string request = R"({"command":"describe_table","args":{"table":"t_wide"}})";
  for (auto _ : state) benchmark::DoNotOptimize(velk::bench::page_answer(*bench->engine, bench->caller, request));
}

void BM_DescribeTableDirect(benchmark::State& state) {
  for (auto _ : state) {
    auto def = load_table_def(bench->engine->database.connection, "t_wide");
    std::string out;
    (void)write_response(Response::make<ResponseKind::table>(std::move(*def)), out);
    benchmark::DoNotOptimize(out);
  }
}

int run(int argc, char** argv) {
  int fields = 50;
  if (velk::bench::take_small_flag(argc, argv)) {
    fields = 5;
  }
  Bench b(fields);
  bench = &b;
  benchmark::RegisterBenchmark("engine/ping_text", BM_PingThroughEngine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/ping", BM_PingDirect)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("engine/describe_table_text", BM_DescribeTableThroughEngine)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("direct/describe_table", BM_DescribeTableDirect)->Unit(benchmark::kMicrosecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace engine_bench
