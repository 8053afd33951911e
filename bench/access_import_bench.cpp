// An Access table's reading for an import (the scan its preview and count share, then the reading
// that sends its rows in batches) against the same rows read from a CSV file, a source that was
// always read as a stream; in the same run. The rows come from a stand-in for the Access reader
// (velk-access-stand-in, beside this program), since nothing here writes an Access file: what is
// measured is the parent's side, which holds the answer and the rows, beside the child's time.
// Besides the time, each benchmark gives `peak_MiB`, how far the process's resident memory rose
// above where it stood at the start. One real file through the real reader shows that road.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "bench/bench_main.hpp"
#include "import/access/access_source.hpp"
#include "import/open/open_source.hpp"

namespace access_import_bench {

namespace import = velk::import;

struct Files {
  std::filesystem::path folder;
  std::filesystem::path tables;  // the stand-in's description of its tables
  std::filesystem::path csv;
  explicit Files(const std::vector<std::int64_t>& sizes) {
    folder = std::filesystem::temp_directory_path() / fmt::format("velk-access-import-bench-{}", ::getpid());
    std::filesystem::create_directories(folder);
    tables = folder / "tables.accdb";
    std::ofstream out(tables, std::ios::binary);
    for (const auto rows : sizes) out << "Orders" << rows << ' ' << rows << '\n';
    for (const auto rows : sizes) write_csv(rows);
  }
  ~Files() { std::filesystem::remove_all(folder); }
  std::filesystem::path csv_of(std::int64_t rows) const { return folder / fmt::format("orders{}.csv", rows); }

  // The stand-in's rows, as text.
  void write_csv(std::int64_t rows) const {
    std::ofstream out(csv_of(rows), std::ios::binary);
    out << "ID,Name,Amount,Ordered,Note\n";
    const std::chrono::sys_days epoch = std::chrono::year{1899} / 12 / 30;
    for (std::int64_t i = 1; i <= rows; ++i) {
      const std::chrono::year_month_day day{epoch + std::chrono::days{45000 + i % 3000}};
      out << fmt::format(
          "{},Customer {:07},{}.{:02}00,{:04}-{:02}-{:02},\"Ordered by telephone, row {}, to be sent on\"\n", i, i,
          i % 10000, i % 100, static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
          static_cast<unsigned>(day.day()), i);
    }
  }
};

Files* files = nullptr;

std::uint64_t status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == key) {
      std::uint64_t kib = 0;
      status >> kib;
      return kib;
    }
  }
  return 0;
}

// The rise of the resident memory over what one reading holds: the memory freed before it is given
// back first, and the peak set to where the memory stands.
class PeakWatch {
 public:
  PeakWatch() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = status_kib("VmRSS:");
  }
  double mib() const {
    const std::uint64_t peak = status_kib("VmHWM:");
    return peak > start_ ? static_cast<double>(peak - start_) / 1024.0 : 0.0;
  }

 private:
  std::uint64_t start_ = 0;
};

std::filesystem::path beside(const char* program) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / program;
}

// A sink that keeps nothing, as a run that sends each batch on does.
import::ImportResult<void> sent(import::SourceRows&) { return {}; }

// The reading an import makes: the preview's scan, then the rows again in batches.
void read_access(benchmark::State& state, const std::filesystem::path& path, const std::filesystem::path& reader,
                 const std::string& table) {
  std::uint64_t rows = 0;
  double peak = 0;
  for (auto _ : state) {
    PeakWatch watch;
    auto file = import::AccessFile::open(path, {}, reader);
    if (!file) return state.SkipWithError(import::import_error_text(file.error()).c_str());
    import::AccessSource source;
    source.path = path;
    source.database = std::make_shared<const import::AccessFile>(std::move(*file));
    source.tables = {table};
    auto preview = import::preview_access(source, 5);
    if (!preview) return state.SkipWithError(import::import_error_text(preview.error()).c_str());
    std::vector<velk::core::value::FieldType> types;
    for (const auto& f : preview->fields) types.push_back(f.field_type);
    auto streamed = import::stream_access(source, types, sent);
    if (!streamed) return state.SkipWithError(import::import_error_text(streamed.error()).c_str());
    rows = streamed->rows;
    peak = std::max(peak, watch.mib());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MiB"] = peak;
}

void BM_AccessStandIn(benchmark::State& state) {
  read_access(state, files->tables, beside("velk-access-stand-in"), fmt::format("Orders{}", state.range(0)));
}

void BM_CsvSameRows(benchmark::State& state) {
  std::uint64_t rows = 0;
  double peak = 0;
  for (auto _ : state) {
    PeakWatch watch;
    auto source = import::open_source(files->csv_of(state.range(0)), {});
    if (!source) return state.SkipWithError(import::import_error_text(source.error()).c_str());
    auto preview = import::preview_source(*source);
    if (!preview) return state.SkipWithError(import::import_error_text(preview.error()).c_str());
    std::vector<velk::core::value::FieldType> types;
    for (const auto& f : preview->fields) types.push_back(f.field_type);
    auto streamed = import::stream_source_rows(*source, types, sent);
    if (!streamed) return state.SkipWithError(import::import_error_text(streamed.error()).c_str());
    rows = streamed->rows;
    peak = std::max(peak, watch.mib());
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_MiB"] = peak;
}

// The shared fixture no one here wrote, through libmdb in the real reader.
void BM_AccessRealFile(benchmark::State& state) {
  const char* source = std::getenv("VELK_SOURCE_DIR");
  const auto path =
      std::filesystem::path(source ? source : ".") / ".." / "shared" / "fixtures" / "access" / "testV2003.mdb";
  if (!std::filesystem::exists(path)) return state.SkipWithError("no shared Access fixture (set VELK_SOURCE_DIR)");
  read_access(state, path, beside("velk-read-access"), "Table1");
}

int run(int argc, char** argv) {
  std::vector<std::int64_t> sizes = {100'000, 1'000'000};
  if (const auto records = velk::bench::take_records_flag(argc, argv, 0); records > 0) sizes = {records};
  if (velk::bench::take_small_flag(argc, argv)) sizes = {500};
  Files made(sizes);
  files = &made;
  for (const auto rows : sizes) {
    benchmark::RegisterBenchmark("engine/access_stand_in", BM_AccessStandIn)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("baseline/csv_same_rows", BM_CsvSameRows)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RegisterBenchmark("engine/access_real_file", BM_AccessRealFile)->Unit(benchmark::kMillisecond);
  return velk::bench::run_registered(argc, argv);
}

}  // namespace access_import_bench
