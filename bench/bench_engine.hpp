// What the engine benchmarks run on: an engine over a new database, in a folder of its own that
// goes when the benchmark ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/db/files/create_database.hpp"
#include "core/engine/engine.hpp"
#include "core/value/errors/command_error_json.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::bench {

struct BenchEngine {
  std::filesystem::path folder;
  std::unique_ptr<core::engine::Engine> engine;
  core::access::Caller caller{"Bench", 0, false, true};  // this computer's window: full rights

  // `setup` is the SQL that makes and fills the benchmark's tables; any failure ends the program.
  BenchEngine(std::string_view name, const std::string& setup) {
    folder = std::filesystem::temp_directory_path() / fmt::format("velk-{}-bench-{}", name, ::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto db = core::db::create_database_file(folder / "bench.vlk", "Bench");
    if (!db || !db->connection.exec(setup)) std::abort();
    engine = core::engine::new_engine(std::move(*db));
  }
  ~BenchEngine() {
    engine.reset();
    std::filesystem::remove_all(folder);
  }
  BenchEngine(const BenchEngine&) = delete;
  BenchEngine& operator=(const BenchEngine&) = delete;
};

// The engine's part of the window's road for one request of the page: the command read from its
// text as the bridge reads `execute`'s argument, run, and its answer written as the window hands
// it on.
inline std::string page_answer(core::engine::Engine& engine, const core::access::Caller& caller,
                               std::string_view request) {
  std::string out;
  auto command = core::protocol::command_from_page_text(request);
  if (!command) {
    core::value::write_command_error(core::value::CommandError::invalid("invalid request: " + command.error().text()),
                                     out);
    return out;
  }
  const std::optional<core::protocol::Command> at_once = core::engine::written_at_once(*command);
  core::engine::Answer answer = core::engine::handle_request(engine, caller, at_once ? *at_once : *command);
  if (!answer) {
    core::value::write_command_error(answer.error(), out);
  } else if (auto written = core::protocol::write_response(*answer, out); !written) {
    out.clear();
    core::value::write_command_error(core::value::CommandError::internal(written.error().text()), out);
  }
  return out;
}

}  // namespace velk::bench
