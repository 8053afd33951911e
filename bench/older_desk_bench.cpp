// An older desk's saves and answers against a current desk's, side by side: saving a 200-item form
// with buttons sent by a 1.6.0 desk (second reading, checks, merges) against the same save sent
// whole; listing 100 forms and 500 macros adapted for a 1.6.0 desk against the same answers
// written for a current desk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "bench/bench_engine.hpp"
#include "bench/bench_main.hpp"
#include "core/engine/desks/desk_request_checks.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace older_desk_bench {

using namespace velk::core::engine;

constexpr const char* setup =
    "CREATE TABLE t_people (\"_id\" INTEGER PRIMARY KEY, \"_version\" INTEGER NOT NULL DEFAULT 0, "
    "\"_created_at\" TEXT, \"_created_by\" TEXT, \"_updated_at\" TEXT, \"_updated_by\" TEXT, name TEXT);"
    "INSERT INTO _sys_table_meta (table_ident, display_name) VALUES ('t_people', 'People');"
    "INSERT INTO _sys_field_meta (table_ident, field_ident, display_name, type_tag, type_json, display_order) VALUES"
    " ('t_people', 'name', 'Name', 'text', '{\"kind\":\"text\"}', 1);"
    "INSERT INTO _sys_styles (name, definition) VALUES ('Big', '{\"name\":\"Big\",\"size_pt\":14}');";

std::string at(int i) { return fmt::format(R"({{"x":{},"y":{},"w":10,"h":2}})", (i % 4) * 12, (i / 4) * 2); }

// A form of `items` items, every fourth a button that saves a web page, written by this version
// (`whole`) or as a 1.6.0 desk writes it, without the keys it does not know.
std::string form_text(const std::string& name, int items, bool whole) {
  std::string out = fmt::format(R"({{"name":"{}","width":96,"items":[)", name);
  for (int i = 0; i < items; ++i) {
    if (i > 0) out += ',';
    if (i % 4 == 3) {
      out += fmt::format(R"({{"item":"button","label":"B{}","at":{},"steps":[)", i, at(i));
      out += whole ? R"({"step":"export_records","web_page":{"report":"List","path":"/tmp/p.html"}},)"
                   : R"({"step":"export_records"},)";
      out += R"({"step":"find_again"}]})";  // a step that leaves the record comes last
    } else {
      out += fmt::format(R"({{"item":"field","field":"name","at":{},"label":null,"label_at":"left")", at(i));
      out += whole ? R"(,"style_name":"Big","via":null,"read_only":true,"label_width":"fit"})" : "}";
    }
  }
  return out + R"(],"when_opened":null,"when_new":null})";
}

std::string save_form_text(const std::string& form, const char* rename_from = "null") {
  return R"({"command":"save_form","args":{"table":"t_people","form":)" + form + R"(,"rename_from":)" + rename_from +
         "}}";
}

// The 1.6.0 desk's placeholder for find_again, as it was sent the form and sends it back.
std::string placeholder_form_text(int items) {
  std::string text = form_text("Big form", items, false);
  const std::string step = R"({"step":"find_again"})";
  const std::string placeholder =
      R"({"step":"show_message","formula":"\"The step \"\"Find again\"\" needs Velkora 1.7.0 or later.\""})";
  for (auto at = text.find(step); at != std::string::npos; at = text.find(step, at + placeholder.size())) {
    text.replace(at, step.size(), placeholder);
  }
  return text;
}

struct Bench : velk::bench::BenchEngine {
  std::string whole_request;
  std::string older_request;
  Command listing = Command::make<kinds::list_forms>({"t_people"});
  Command macro_read = Command::make<kinds::list_macros>({"t_people"});

  Bench(int items, int forms, int macros) : BenchEngine("older-desk", setup) {
    const std::string report =
        R"({"command":"save_report","args":{"report":{"name":"List","table":"t_people",)"
        R"("layout":{"layout":"list","columns":[{"field":"name"}],"group_by":null,"totals":[]}},"folder":null,"rename_from":null}})";
    run_text(report);
    run_text(save_form_text(form_text("Big form", items, true)));
    whole_request = save_form_text(form_text("Big form", items, true), R"("Big form")");
    older_request = save_form_text(placeholder_form_text(items), R"("Big form")");
    for (int i = 0; i < forms; ++i) run_text(save_form_text(form_text(fmt::format("Form {}", i), 40, true)));
    // A macro holds at most 8 steps, so a large answer is many macros, each ending in find_again.
    for (int m = 0; m < macros; ++m) {
      std::string macro = fmt::format(
          R"({{"command":"save_macro","args":{{"table":"t_people","rename_from":null,"macro":{{"name":"M{}","key":null,"steps":[)",
          m);
      for (int i = 0; i < 7; ++i) macro += R"({"step":"show_all"},)";
      run_text(macro + R"({"step":"find_again"}]}}})");
    }
  }
  void run_text(const std::string& text) {
    auto command = command_from_text(text);
    if (!command) std::abort();
    auto answer = handle_request(*engine, caller, *command);
    if (!answer) {
      fmt::print(stderr, "setup refused: {}\n", command_error_text(answer.error()));
      std::abort();
    }
  }
};

Bench* bench = nullptr;

void BM_SaveFormFromOlderDesk(benchmark::State& state) {
  const std::string frame = R"({"id":1,"command":)" + bench->older_request + "}";
  for (auto _ : state) {
    auto command = command_from_text(bench->older_request);
    if (!command) std::abort();
    auto checked = desk_request_checks(*bench->engine, bench->caller, versions::v1_6_0, std::move(*command), frame, {});
    if (!checked) state.SkipWithError("the older desk's save was refused");
    auto answer = handle_request(*bench->engine, bench->caller, *checked);
    if (!answer) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(answer);
  }
}

void BM_SaveFormStraight(benchmark::State& state) {
  for (auto _ : state) {
    auto command = command_from_text(bench->whole_request);
    if (!command) std::abort();
    auto answer = handle_request(*bench->engine, bench->caller, *command);
    if (!answer) state.SkipWithError("the save failed");
    benchmark::DoNotOptimize(answer);
  }
}

void answer_for(benchmark::State& state, const Command& command, std::optional<DeskVersion> older) {
  for (auto _ : state) {
    auto answer = handle_request(*bench->engine, bench->caller, command);
    if (!answer) state.SkipWithError("the listing failed");
    if (older) prepare_answer_for_desk(*bench->engine, bench->caller, command, *older, *answer);
    std::string out;
    if (!write_response(*answer, out)) std::abort();
    benchmark::DoNotOptimize(out);
  }
}

void BM_FormsForOlderDesk(benchmark::State& state) { answer_for(state, bench->listing, versions::v1_6_0); }
void BM_FormsForCurrentDesk(benchmark::State& state) { answer_for(state, bench->listing, std::nullopt); }
void BM_MacroForOlderDesk(benchmark::State& state) { answer_for(state, bench->macro_read, versions::v1_6_0); }
void BM_MacroForCurrentDesk(benchmark::State& state) { answer_for(state, bench->macro_read, std::nullopt); }

int run(int argc, char** argv) {
  int items = 200;
  int forms = 100;
  int macros = 500;
  if (velk::bench::take_small_flag(argc, argv)) {
    items = 8;
    forms = 3;
    macros = 3;
  }
  Bench b(items, forms, macros);
  bench = &b;
  benchmark::RegisterBenchmark("older_desk/save_form", BM_SaveFormFromOlderDesk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("current_desk/save_form", BM_SaveFormStraight)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("older_desk/list_forms", BM_FormsForOlderDesk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("current_desk/list_forms", BM_FormsForCurrentDesk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("older_desk/macro", BM_MacroForOlderDesk)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("current_desk/macro", BM_MacroForCurrentDesk)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace older_desk_bench
