// A fresh database file with its people tables, for the tests of the people operations (tests only).
#pragma once

#include <optional>

#include <gtest/gtest.h>

#include "core/db/files/create_database.hpp"
#include "core/db/temp_folder_testing.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::testing {

struct PeopleDb : ::testing::Test {
  TestFolder folder;
  std::optional<Database> database;

  void SetUp() override {
    auto made = create_database_file(folder / "people.vlk", "People Base");
    ASSERT_TRUE(made) << made.error().text();
    database.emplace(std::move(*made));
  }
  const Connection& db() { return database->connection; }
  std::int64_t count(std::string_view sql) { return db().first_int64(sql).value().value_or(-1); }
};

// The message key of a refusal, or "" for a success.
template <class T>
std::string refusal_key(const velk::Expected<T, CoreError>& r) {
  if (r) return "";
  const CommandError error = to_command_error(r.error());
  const Said* said = error_said(error);
  return said ? said->key : "(no said)";
}

// The command error's kind name ("invalid", "conflict", ...) of a refusal.
template <class T>
std::string refusal_kind(const velk::Expected<T, CoreError>& r) {
  return r ? "" : std::string(to_command_error(r.error()).name());
}

inline std::optional<Said> said_of(const CoreError& e) {
  const CommandError error = to_command_error(e);
  const Said* said = error_said(error);
  return said ? std::optional<Said>(*said) : std::nullopt;
}

}  // namespace velk::core::testing
