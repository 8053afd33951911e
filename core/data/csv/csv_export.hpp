// Exporting a table's found records as CSV, into a file at the computer that holds the database
// or into one text that travels to a desk; both give the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/data/reading/row_reading.hpp"
#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/tables/sort_key.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::data {

// The most bytes a text export answers, the mark and every line end counted.
inline constexpr std::size_t most_csv_text_bytes = 33'554'432;

struct CsvRequest {
  std::string_view table;
  const Find& find;
  const std::vector<SortKey>& sort;
  const std::optional<std::vector<Identifier>>& columns;  // none: every visible field in table order
};

// Writes the file from what `db` reads and gives the number of records written; a failure part-way
// leaves what was written. The database file itself (at `database`) is never written over.
velk::Expected<std::uint64_t, CoreError> export_csv(const Connection& db, const std::filesystem::path& database,
                                                    const CsvRequest& request, const std::filesystem::path& path,
                                                    const ReadSight& sight);

struct CsvTextExport {
  std::string text;
  std::uint64_t records = 0;
};

velk::Expected<CsvTextExport, CoreError> export_csv_as_text(const Connection& db, const CsvRequest& request,
                                                            const ReadSight& sight);

// The refusal of a text export past most_csv_text_bytes.
CoreError export_write_error();

// A write to the chosen file that failed: the person's to fix (a full disk, a folder taken away),
// told with the path and the system's reason.
CoreError csv_write_failed(std::string_view path, const std::error_code& error);

}  // namespace velk::core::data
