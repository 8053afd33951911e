// The run an import's create_table and commit_edit belong to, so that the database can tell a run
// cut short from a finished one.
#pragma once

#include <cstdint>
#include <string>

#include "core/json/json.hpp"

namespace velk::core::schema {

struct ImportProgress {
  std::string file;        // the imported file's name, as the person is told it
  std::uint64_t rows = 0;  // every row the run will send
  bool operator==(const ImportProgress&) const = default;
};

constexpr auto describe(json::For<ImportProgress>) {
  return json::record("ImportProgress", json::member("file", &ImportProgress::file),
                      json::member("rows", &ImportProgress::rows));
}

}  // namespace velk::core::schema
