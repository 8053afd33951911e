// What the program requires of the SQLite library it was built with, checked at start-up.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::db {

// Oldest SQLite whose real-to-text and round() behaviour the system's results are built on.
inline constexpr int minimum_sqlite_version = 3046000;

// Compile options the engine relies on: full-text search, spatial indexes, math functions,
// and double-quoted strings refused so a misspelt column name is an error, not a text.
inline constexpr std::string_view required_sqlite_options[] = {
    "ENABLE_FTS5", "ENABLE_RTREE", "ENABLE_MATH_FUNCTIONS", "ENABLE_SNAPSHOT", "DQS=0", "THREADSAFE=1",
};

// The version of the linked library as "3.46.1".
std::string sqlite_version_text();

// Fails with a sentence naming what is missing when the library is too old or lacks an option.
velk::Expected<void, std::string> check_sqlite_build();

}  // namespace velk::core::db
