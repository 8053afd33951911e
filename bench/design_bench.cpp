// Renaming a style that 1,000 forms of 50 items wear, and listing 500 such forms, each against
// plain SQLite doing the same work (a replace() in one transaction; a SELECT whose definitions are
// read by the JSON layer alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/engine/engine.hpp"
#include "core/json/json.hpp"
#include "core/protocol/catalogue/design_rows.hpp"

namespace design_bench {

using namespace velk::core::engine;

constexpr const char* setup =
    "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_people', 'People'), ('t_list', 'List');"
    "CREATE TABLE t_list (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, name TEXT);"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1), ('t_list', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1);"
    "INSERT INTO _sys_styles (name, definition) VALUES ('Even', '{\"name\":\"Even\",\"size_pt\":12}');";

Form worn_form(const std::string& name, const std::string& style) {
  Form form{name, 96, {}, std::nullopt, std::nullopt};
  for (std::uint16_t i = 0; i < 25; ++i) {
    item::Field field;
    field.field = "name";
    field.at = {0, static_cast<std::uint16_t>(i * 2), 20, 2};
    field.style_name = style;
    form.items.emplace_back(field);
    item::Text text;
    text.text = fmt::format("Label {}", i);
    text.at = {24, static_cast<std::uint16_t>(i * 2), 20, 2};
    text.style_name = style;
    form.items.emplace_back(text);
  }
  return form;
}

struct Bench : velk::bench::BenchEngine {
  int worn = 0;
  bool odd = false;  // which way the next rename goes
  Bench(int wearers, int listed) : BenchEngine("design", setup), worn(wearers) {
    if (!db().run("INSERT INTO _sys_styles (name, definition) VALUES ('Odd', '{\"name\":\"Odd\",\"size_pt\":12}')"))
      std::abort();
    for (int i = 0; i < wearers; ++i) {
      const Form f = worn_form(fmt::format("f{}", i), "Odd");
      if (!db().run("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_people', ?1, ?2)", f.name,
                    velk::core::json::to_text(f))) {
        std::abort();
      }
    }
    for (int i = 0; i < listed; ++i) {
      const Form f = worn_form(fmt::format("Form {}", i), "Even");
      if (!db().run("INSERT INTO _sys_forms (table_ident, name, definition) VALUES ('t_list', ?1, ?2)", f.name,
                    velk::core::json::to_text(f))) {
        std::abort();
      }
    }
  }
  const Connection& db() const { return engine->database.connection; }
  // Odd becomes Renamed and back, so every run rewrites every wearer.
  std::pair<std::string, std::string> next() {
    odd = !odd;
    return odd ? std::pair<std::string, std::string>{"Odd", "Renamed"}
               : std::pair<std::string, std::string>{"Renamed", "Odd"};
  }
};

Bench* bench = nullptr;

void BM_RenameStyleThroughEngine(benchmark::State& state) {
  for (auto _ : state) {
    const auto [from, to] = bench->next();
    const Command command =
        Command::make<kinds::save_style>({Style{to, 12, false, false, Align::left, "#000000"}, from});
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the rename failed");
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * bench->worn);
}

void BM_RenameStyleDirect(benchmark::State& state) {
  const Connection& db = bench->db();
  for (auto _ : state) {
    const auto [from, to] = bench->next();
    const std::string old_needle = "\"style_name\":\"" + from + "\"";
    const std::string new_needle = "\"style_name\":\"" + to + "\"";
    if (!db.exec("BEGIN") ||
        !db.run("UPDATE _sys_styles SET name = ?2, definition = json_set(definition, '$.name', ?2) WHERE name = ?1",
                from, to) ||
        !db.run("UPDATE _sys_forms SET definition = replace(definition, ?1, ?2), updated_at = datetime('now') "
                "WHERE instr(definition, ?1) > 0",
                old_needle, new_needle) ||
        !db.exec("COMMIT")) {
      std::abort();
    }
  }
  state.SetItemsProcessed(state.iterations() * bench->worn);
}

void BM_ListFormsThroughEngine(benchmark::State& state) {
  const Command command = Command::make<kinds::list_forms>({"t_list"});
  for (auto _ : state) {
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the listing failed");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ListFormsDirect(benchmark::State& state) {
  const Connection& db = bench->db();
  for (auto _ : state) {
    auto stmt = db.prepare(
        "SELECT definition, created_at, updated_at FROM _sys_forms WHERE table_ident = 't_list' "
        "ORDER BY name COLLATE NOCASE");
    if (!stmt) std::abort();
    std::vector<velk::core::json::Content> forms;
    while (*stmt->step()) {
      auto form = velk::core::json::content_from_text(stmt->column_optional_text(0).value_or(""));
      if (!form) std::abort();
      forms.push_back(std::move(*form));
      benchmark::DoNotOptimize(stmt->column_optional_text(1));
      benchmark::DoNotOptimize(stmt->column_optional_text(2));
    }
    benchmark::DoNotOptimize(forms);
  }
}

int run(int argc, char** argv) {
  int wearers = 1000;
  int listed = 500;
  if (velk::bench::take_small_flag(argc, argv)) {
    wearers = 5;
    listed = 5;
  }
  Bench b(wearers, listed);
  bench = &b;
  benchmark::RegisterBenchmark("engine/rename_style", BM_RenameStyleThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/rename_style", BM_RenameStyleDirect)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("engine/list_forms", BM_ListFormsThroughEngine)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("direct/list_forms", BM_ListFormsDirect)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace design_bench
