// What the opening's tests share: the person who opens, the key of a refusal, a shell's quoting,
// and a record added to the lived-in database as the page adds one.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <fmt/format.h>

#include "app/opening/database_claim.hpp"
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

}  // namespace velk::app::testing
