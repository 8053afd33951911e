// What the engine benchmarks run on: an engine over a new database, in a folder of its own that
// goes when the benchmark ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/db/create_database.hpp"
#include "core/engine/engine.hpp"

namespace velk::bench {

struct BenchEngine {
  std::filesystem::path folder;
  std::unique_ptr<core::Engine> engine;
  core::Caller caller{"Bench", 0, false, true};  // this computer's window: full rights

  // `setup` is the SQL that makes and fills the benchmark's tables; any failure ends the program.
  BenchEngine(std::string_view name, const std::string& setup) {
    folder = std::filesystem::temp_directory_path() / fmt::format("velk-{}-bench-{}", name, ::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto db = core::create_database_file(folder / "bench.vlk", "Bench");
    if (!db || !db->connection.exec(setup)) std::abort();
    engine = core::new_engine(std::move(*db));
  }
  ~BenchEngine() {
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;
};

}  // namespace velk::bench
