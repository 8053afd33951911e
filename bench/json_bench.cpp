// The JSON layer against nlohmann::json parsing and dumping the same text in the same run, and
// against a plain copy and byte scan of it: a 1 MiB commit of 10,000 edits and a 50-row page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_main.hpp"
#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::bench_records {
using namespace engine;

// Stand-ins shaped like the commit request and the record page.
struct Insert {
  std::map<std::string, Value> values;
};
struct Update {
  std::int64_t id = 0;
  std::map<std::string, Value> values;
};
struct Delete {
  std::int64_t id = 0;
};
struct RowEdit : std::variant<Insert, Update, Delete> {
  using variant::variant;
};
constexpr auto describe(json::For<RowEdit>) {
  using json::alt;
  using json::member;
  return json::internally_tagged<RowEdit>(
      "RowEdit", "edit", alt<Insert>("insert", member("values", &Insert::values)),
      alt<Update>("update", member("id", &Update::id), member("values", &Update::values)),
      alt<Delete>("delete", member("id", &Delete::id)));
}
struct CommitEdit {
  std::string table;
  std::vector<RowEdit> edits;
};
struct Command : std::variant<CommitEdit> {
  using variant::variant;
};
constexpr auto describe(json::For<Command>) {
  return json::adjacently_tagged<Command>(
      "Command", "command", "args",
      json::alt<CommitEdit>("commit_edit", json::member("table", &CommitEdit::table),
                            json::member("edits", &CommitEdit::edits)));
}

struct Row {
  std::int64_t id = 0;
  std::vector<Value> values;
  bool locked = false;
};
constexpr auto describe(json::For<Row>) {
  return json::record("Row", json::member("id", &Row::id), json::member("values", &Row::values),
                      json::member("locked", &Row::locked));
}
struct RowPage {
  std::vector<std::string> columns;
  std::vector<Row> rows;
  std::uint64_t total = 0;
  std::uint64_t offset = 0;
};
constexpr auto describe(json::For<RowPage>) {
  return json::record("RowPage", json::member("columns", &RowPage::columns), json::member("rows", &RowPage::rows),
                      json::member("total", &RowPage::total), json::member("offset", &RowPage::offset));
}

}  // namespace velk::core::bench_records

namespace json_bench {

using namespace velk::core::engine;
using namespace velk::core::bench_records;
// The stand-ins, not the engine's records of the same names, wherever both are in sight.
using velk::core::bench_records::Command;
using velk::core::bench_records::Row;
using velk::core::bench_records::RowPage;

Command make_commit(int edits) {
  CommitEdit c{"customers", {}};
  c.edits.reserve(static_cast<std::size_t>(edits));
  for (int i = 0; i < edits; ++i) {
    std::map<std::string, Value> values{{"name", Value::text("Customer \"" + std::to_string(i) + "\" Ltd")},
                                        {"amount", Value::number(i * 1.25 + 0.01)},
                                        {"since", Value::date("2024-03-15")}};
    if (i % 10 == 9) {
      c.edits.push_back(Delete{i});
    } else if (i % 3 == 0) {
      c.edits.push_back(Insert{std::move(values)});
    } else {
      c.edits.push_back(Update{i, std::move(values)});
    }
  }
  return c;
}

RowPage make_page(int rows) {
  RowPage p{{"name", "city", "amount", "joined", "active", "notes"}, {}, 1000000, 500};
  for (int i = 0; i < rows; ++i) {
    p.rows.push_back(
        Row{500 + i,
            {Value::text("Person " + std::to_string(i)), Value::text("Zürich"), Value::decimal("1234.50"),
             Value::timestamp("2024-03-15 09:30:00"), Value::boolean(i % 2 == 0), Value::text("line one\nline two")},
            i % 7 == 0});
  }
  return p;
}

struct Fixture {
  std::string text;
  nlohmann::json tree;
};

template <class T>
Fixture fixture(const T& record) {
  Fixture f{velk::core::json::to_text(record), {}};
  f.tree = nlohmann::json::parse(f.text);
  return f;
}

template <class T>
void velk_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto r = velk::core::json::from_text<T>(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void nlohmann_parse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto r = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class T>
void velk_write(benchmark::State& state, const T& record, std::size_t size) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    auto r = velk::core::json::write_text(record, out);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

template <class T>
void velk_count(benchmark::State& state, const T& record, std::size_t size) {
  for (auto _ : state) benchmark::DoNotOptimize(velk::core::json::byte_count(record));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

void nlohmann_dump(benchmark::State& state, const nlohmann::json& tree, std::size_t size) {
  for (auto _ : state) {
    auto s = tree.dump();
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// The memory-bound floor: copy the text and look at every byte once.
void copy_and_scan(benchmark::State& state, const std::string& text) {
  std::string copy(text.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), text.data(), text.size());
    std::size_t quotes = 0;
    for (const char* p = copy.data();
         (p = static_cast<const char*>(std::memchr(p, '"', copy.data() + copy.size() - p))); ++p) {
      ++quotes;
    }
    benchmark::DoNotOptimize(quotes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

int run(int argc, char** argv) {
  int edits = 10000;
  int rows = 50;
  if (velk::bench::take_small_flag(argc, argv)) {
    edits = 100;
    rows = 5;
  }
  static const Command commit = make_commit(edits);
  static const RowPage page = make_page(rows);
  static const Fixture commit_f = fixture(commit);
  static const Fixture page_f = fixture(page);

  using benchmark::RegisterBenchmark;
  RegisterBenchmark("commit/velk_parse", [](benchmark::State& s) { velk_parse<Command>(s, commit_f.text); });
  RegisterBenchmark("commit/nlohmann_parse", [](benchmark::State& s) { nlohmann_parse(s, commit_f.text); });
  RegisterBenchmark("commit/velk_write", [](benchmark::State& s) { velk_write(s, commit, commit_f.text.size()); });
  RegisterBenchmark("commit/velk_count", [](benchmark::State& s) { velk_count(s, commit, commit_f.text.size()); });
  RegisterBenchmark("commit/nlohmann_dump",
                    [](benchmark::State& s) { nlohmann_dump(s, commit_f.tree, commit_f.text.size()); });
  RegisterBenchmark("commit/copy_and_scan", [](benchmark::State& s) { copy_and_scan(s, commit_f.text); });
  RegisterBenchmark("page/velk_parse", [](benchmark::State& s) { velk_parse<RowPage>(s, page_f.text); });
  RegisterBenchmark("page/nlohmann_parse", [](benchmark::State& s) { nlohmann_parse(s, page_f.text); });
  RegisterBenchmark("page/velk_write", [](benchmark::State& s) { velk_write(s, page, page_f.text.size()); });
  RegisterBenchmark("page/nlohmann_dump",
                    [](benchmark::State& s) { nlohmann_dump(s, page_f.tree, page_f.text.size()); });
  RegisterBenchmark("page/copy_and_scan", [](benchmark::State& s) { copy_and_scan(s, page_f.text); });
  benchmark::AddCustomContext("commit_bytes", std::to_string(commit_f.text.size()));
  benchmark::AddCustomContext("page_bytes", std::to_string(page_f.text.size()));
  return velk::bench::run_registered(argc, argv);
}

}  // namespace json_bench
