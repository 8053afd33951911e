// What the opening's tests share: the person who opens, the key of a refusal, a shell's quoting,
// a record added to the lived-in database as the page adds one, and a look at a file opened again.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "app/opening/database_claim.hpp"
#include "app/opening/open_in_window.hpp"
#include "app/window_errors.hpp"
#include "core/db/formats/program_version.hpp"
#include "core/engine/lived_in_testing.hpp"

namespace velk::app::testing {

inline const ClaimIdentity ann{"ann", std::string(core::db::program_version)};

inline std::string key_of(const WindowError& error) {
  core::value::Said scratch;
  const core::value::Said* said = window_error_said(error, scratch);
  return said ? said->key : "";
}

inline std::string shell_quoted(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline void run_command(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The page's request adding the `n`th record to the lived-in table of every field type.
inline std::string insert_request(const core::engine::LivedIn& lived, int n) {
  return fmt::format(
      R"({{"command":"commit_edit","args":{{"table":"{}","edits":[{{"edit":"insert","values":{{"{}":{{"type":"text","value":"Tea"}},)"
      R"("{}":{{"type":"text","value":"Kept {}"}},"{}":{{"type":"integer","value":{}}}}}}}]}}}})",
      lived.orders, lived.fields.at(0), lived.fields.at(1), n, lived.fields.at(2), 1000 + n);
}

// The records of `quoted_table` in the file at `db`, opened again in a window as a person would
// after a cut or a failure: it must open with its own log and read whole; -1 when it does not open.
inline std::int64_t records_opened_again(const std::filesystem::path& db, const std::string& quoted_table) {
  auto opened = open_in_window({db, std::nullopt}, ann, core_engine_factory());
  EXPECT_TRUE(opened) << window_error_text(opened.error());
  if (!opened) return -1;
  EXPECT_TRUE(opened->report.logs_set_aside.empty());
  const auto& connection = opened->local.engine->shared_engine()->database.connection;
  EXPECT_EQ(connection.first_text("PRAGMA integrity_check")->value_or(""), "ok");
  return connection.first_int64("SELECT count(*) FROM " + quoted_table)->value_or(-1);
}

}  // namespace velk::app::testing
