// An Access database (.mdb, .accdb) opened read-only through libmdb: its catalog, a table's columns
// and its rows as typed values. libmdb runs in the Access reader program (access_reader.hpp),
// started for each of these within the limits given, so a file that makes it crash or hang is
// refused in words instead. Nothing of libmdb shows outside the reader's source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/value/isolated_run.hpp"
#include "import/words/import_error.hpp"

namespace velk::import {

// The child process the reader runs in, from the layer the mail reader shares it with.
using core::value::IsolatedFailure;
using core::value::IsolatedLimits;
using core::value::run_isolated_program;
using core::value::write_all;

struct CatalogEntry {
  std::string name;
  int type = 0;  // 1 a table of its own, 6 a linked table
  std::uint32_t flags = 0;
};

// Access column type codes as the file stores them.
namespace access_type {
inline constexpr int yes_no = 0x01, byte = 0x02, integer = 0x03, long_integer = 0x04, currency = 0x05, single = 0x06,
                     double_ = 0x07, date_time = 0x08, binary = 0x09, text = 0x0A, ole = 0x0B, memo = 0x0C,
                     replication_id = 0x0F, decimal = 0x10, complex = 0x12, large_number = 0x13,
                     date_time_extended = 0x14;
}

struct AccessColumnDef {
  std::string name;
  int type = 0;
  bool auto_number = false;  // the column's flags carry 4: it numbers itself
  int length = 0;            // as the file stores it: bytes, so UTF-16 text gives twice its characters
  int precision = 0;
  int scale = 0;
};

// One value as the file holds it.
namespace access_value {
struct Null {};
struct YesNo {
  bool value;
};
struct Whole {
  std::int64_t value;
};
struct Floating {
  double value;
};
struct Text {
  std::string value;
};
struct Binary {
  std::uint64_t size;
};
struct DayCount {
  double days;
};  // days since 30 December 1899, the time as the fraction
struct DateText {
  std::string value;
};  // an extended date-time
struct Amount {
  std::string value;
};  // currency and decimal, as decimal text
// A value the reader could not read in its column's form (a calculated column's stored result,
// say): its column is left out, not the table refused.
struct Unreadable {};
}  // namespace access_value

using AccessValue = std::variant<access_value::Null, access_value::YesNo, access_value::Whole, access_value::Floating,
                                 access_value::Text, access_value::Binary, access_value::DayCount,
                                 access_value::DateText, access_value::Amount, access_value::Unreadable>;

struct AccessTableData {
  std::vector<AccessColumnDef> columns;
  std::vector<std::vector<AccessValue>> rows;
  std::uint64_t unreadable = 0;  // rows the table counts that could not be read
  std::uint64_t counted = 0;     // rows the table says it holds
};

// What a table's reading came to besides its rows.
struct AccessTableEnd {
  std::vector<AccessColumnDef> columns;
  std::uint64_t rows = 0;        // rows read
  std::uint64_t unreadable = 0;  // rows the table counts that could not be read
  std::uint64_t counted = 0;     // rows the table says it holds
};

// Takes a table's rows one at a time as they are read, each with the table's columns; an error
// stops the reading and is its answer.
using AccessRowSink =
    std::function<ImportResult<void>(const std::vector<AccessColumnDef>& columns, std::vector<AccessValue>& row)>;

// The reader program beside the running one.
std::filesystem::path access_reader_program();

class AccessFile {
 public:
  // The file stays open while this lives, so a file put in its place is not read instead; the
  // reader program is handed that open file, never its name.
  static ImportResult<AccessFile> open(const std::filesystem::path& path, const IsolatedLimits& limits = {},
                                       const std::filesystem::path& reader = access_reader_program());
  // The same from a copy of bytes in memory (for the fuzz target).
  static ImportResult<AccessFile> open_bytes(std::string_view bytes, const IsolatedLimits& limits = {},
                                             const std::filesystem::path& reader = access_reader_program());
  AccessFile(AccessFile&&) noexcept;
  AccessFile& operator=(AccessFile&&) noexcept;
  ~AccessFile();

  // Access 97 and older store text in the file's code page; later ones as UTF-16.
  bool stores_utf16() const;
  // Read afresh each time.
  ImportResult<std::vector<CatalogEntry>> catalog() const;
  // The table's rows handed to `row` as the reader sends them, so only a row is held at a time;
  // OLE and binary values give only their size, as they are never imported. The table is found
  // in a catalog read afresh. Whether the reading was whole is known only when this answers: a
  // reader that fails after some rows were handed on fails it all the same, and what was done
  // with those rows is the caller's to undo.
  ImportResult<AccessTableEnd> stream_table(const std::string& name, const AccessRowSink& row) const;
  // The table's columns in order, and every row, at once.
  ImportResult<AccessTableData> read_table(const std::string& name) const;

 private:
  struct Handle;
  explicit AccessFile(std::unique_ptr<Handle> handle);
  static ImportResult<AccessFile> from(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

}  // namespace velk::import
