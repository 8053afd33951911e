// A grid save of deletions from a table two relationships join to, asked about stranded records
// the way the page asked before: one related-records count per relationship and record, then the
// commit; against the one commit that answers it in its own refusal. Both through the engine on this
// computer, so the ratio leaves out the round trip through a host that each request costs at a desk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/relationship_rows.hpp"

namespace stranding_bench {

using namespace velk::core::engine;

// 2,000 people; each odd-numbered one has an order and a visit, the even-numbered ones nothing.
constexpr const char* setup =
    "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT);"
    "CREATE TABLE t_orders (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, who INTEGER);"
    "CREATE TABLE t_visits (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, who INTEGER);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_people', 'People'), ('t_orders', 'Orders'),"
    " ('t_visits', 'Visits');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1),"
    " ('t_orders', 'who', 'Who', 'integer', '{\"kind\":\"integer\"}', 1),"
    " ('t_visits', 'who', 'Who', 'integer', '{\"kind\":\"integer\"}', 1);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
    " INSERT INTO t_people (\"_id\", name) SELECT i, 'P' || i FROM n;"
    "INSERT INTO t_orders (who) SELECT \"_id\" FROM t_people WHERE \"_id\" % 2 = 1;"
    "INSERT INTO t_visits (who) SELECT \"_id\" FROM t_people WHERE \"_id\" % 2 = 1;"
    "INSERT INTO _sys_relationships (id, name, from_table, to_table) VALUES (1, 'Orders', 't_people', 't_orders'),"
    " (2, 'Visits', 't_people', 't_visits');"
    "INSERT INTO _sys_relationship_fields (relationship, position, from_field, to_field) VALUES"
    " (1, 0, '_id', 'who'), (2, 0, '_id', 'who');";

struct Bench : velk::bench::BenchEngine {
  int records = 0;
  explicit Bench(int n) : BenchEngine("stranding", setup), records(n) {}
};

Bench* bench = nullptr;

// The deletions of a save of `records` records, every one with related records: the save is refused
// (the person is asked), so nothing changes from one run to the next.
std::vector<RowEdit> deletions() {
  std::vector<RowEdit> edits;
  for (int i = 0; i < bench->records; ++i) edits.push_back(row_edit::Delete{2 * i + 1, 0});
  return edits;
}

void BM_AskedRecordByRecord(benchmark::State& state) {
  const std::vector<RowEdit> edits = deletions();
  std::vector<Command> asks;
  for (const char* relationship : {"Orders", "Visits"}) {
    for (const RowEdit& e : edits) {
      asks.push_back(
          Command::make<kinds::related_rows>({relationship, "t_people", std::get<row_edit::Delete>(e).id, {}, 0, 1}));
    }
  }
  for (auto _ : state) {
    std::uint64_t stranded = 0;
    for (const Command& ask : asks) {
      auto answer = handle_request(*bench->engine, bench->caller, ask);
      if (!answer) state.SkipWithError("a count failed");
      const auto* page = answer ? answer->data_if<ResponseKind::rows>() : nullptr;
      stranded += page != nullptr ? page->total : 0;
    }
    benchmark::DoNotOptimize(stranded);
  }
  state.SetItemsProcessed(state.iterations() * bench->records);
}

void BM_AnsweredByTheCommit(benchmark::State& state) {
  const Command command = Command::make<kinds::commit_edit>({"t_people", deletions(), std::nullopt, true});
  for (auto _ : state) {
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (answer) state.SkipWithError("the commit was not refused");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * bench->records);
}

int run(int argc, char** argv) {
  int records = 50;
  if (velk::bench::take_small_flag(argc, argv)) records = 5;
  Bench b(records);
  bench = &b;
  benchmark::RegisterBenchmark("page/asked_record_by_record", BM_AskedRecordByRecord)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/answered_by_the_commit", BM_AnsweredByTheCommit)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace stranding_bench
