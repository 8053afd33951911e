// CSV export: the byte-order mark, the header of display names and one CR LF line per record,
// read a page of 1,000 records at a time exactly as the grid reads them.
#include "core/data/csv/csv_export.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/data/csv/csv_cells.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::data {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr std::string_view line_end = "\r\n";
constexpr std::size_t file_buffer_bytes = 8192;

std::string system_reason() { return std::generic_category().message(errno); }

struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileClose>;

class FileSink {
 public:
  FileSink(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
  velk::Expected<void, CoreError> add(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return failed();
    return {};
  }
  velk::Expected<void, CoreError> failed() const {
    return std::unexpected(csv_write_failed(path_, std::error_code(errno, std::generic_category())));
  }

 private:
  std::FILE* file_;
  std::string path_;
};

class TextSink {
 public:
  velk::Expected<void, CoreError> add(std::string_view bytes) {
    if (bytes.size() > most_csv_text_bytes - text.size()) return std::unexpected(export_write_error());
    text.append(bytes);
    return {};
  }
  std::string text;
};

// The chosen fields as positions in the visible list; an ident the caller cannot see is skipped.
std::vector<std::size_t> chosen_positions(const TableDef& visible,
                                          const std::optional<std::vector<Identifier>>& columns) {
  std::vector<std::size_t> out;
  if (!columns) {
    for (std::size_t i = 0; i < visible.fields.size(); ++i) out.push_back(i);
    return out;
  }
  for (const Identifier& ident : *columns) {
    for (std::size_t i = 0; i < visible.fields.size(); ++i) {
      if (visible.fields[i].ident == ident) {
        out.push_back(i);
        break;
      }
    }
  }
  return out;
}

// One line of cells joined by commas and ended by CR LF, added to the sink whole.
template <class Sink>
velk::Expected<void, CoreError> add_line(Sink& sink, const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    line += cells[i];
  }
  line += line_end;
  return sink.add(line);
}

template <class Sink>
velk::Expected<std::uint64_t, CoreError> write_csv(const Connection& db, const CsvRequest& request,
                                                   const ReadSight& sight, Sink& sink) {
  auto def = load_table_def(db, request.table);
  if (!def) return std::unexpected(std::move(def.error()));
  const TableDef visible = remove_hidden_fields(std::move(*def), sight.sight);
  if (auto done = sink.add(byte_order_mark); !done) return std::unexpected(std::move(done.error()));
  const std::vector<std::size_t> chosen = chosen_positions(visible, request.columns);
  if (auto done = add_line(sink, csv_header_fields(visible.fields, chosen)); !done) {
    return std::unexpected(std::move(done.error()));
  }
  // One line buffer for the whole export: each cell is written into it straight from the row.
  std::string line;
  return step_found_rows(db, request.table, request.find, request.sort, sight,
                         [&](const Statement& row) -> velk::Expected<void, CoreError> {
                           line.clear();
                           // The record's values follow the visible fields, after its id and version.
                           append_csv_record(line, row, 2, chosen, visible.fields);
                           line += line_end;
                           return sink.add(line);
                         });
}

// The database and the files SQLite keeps beside it.
bool is_database_file(const std::filesystem::path& database, const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    std::filesystem::path beside = database;
    beside += std::string(suffix);
    if (std::filesystem::equivalent(path, beside, ec) && !ec) return true;
    ec.clear();
  }
  return false;
}

}  // namespace

CoreError export_write_error() {
  return with_said(CoreError::invalid("these records are too many to send to another computer in one go; export them "
                                      "at the computer that holds the database, or find fewer first"),
                   said("export.tooMany"));
}

velk::Expected<std::uint64_t, CoreError> export_csv(const Connection& db, const std::filesystem::path& database,
                                                    const CsvRequest& request, const std::filesystem::path& path,
                                                    const ReadSight& sight) {
  const std::string shown = path.string();
  if (is_database_file(database, path)) {
    return std::unexpected(
        CoreError::invalid(fmt::format("{} is the database itself; choose another file for the export", shown)));
  }
  FileHandle file(std::fopen(shown.c_str(), "wb"));
  if (!file) {
    return std::unexpected(CoreError::invalid(fmt::format("{} cannot be written: {}", shown, system_reason())));
  }
  std::setvbuf(file.get(), nullptr, _IOFBF, file_buffer_bytes);
  FileSink sink(file.get(), shown);
  auto written = write_csv(db, request, sight, sink);
  if (!written) return written;
  if (std::fflush(file.get()) != 0) return std::unexpected(std::move(sink.failed().error()));
  // An export answered as written is on the disk, so a power cut right after it keeps it.
  if (::fsync(::fileno(file.get())) != 0 && errno != EINVAL) return std::unexpected(std::move(sink.failed().error()));
  if (std::fclose(file.release()) != 0) return std::unexpected(std::move(sink.failed().error()));
  return written;
}

velk::Expected<CsvTextExport, CoreError> export_csv_as_text(const Connection& db, const CsvRequest& request,
                                                            const ReadSight& sight) {
  TextSink sink;
  auto written = write_csv(db, request, sight, sink);
  if (!written) return std::unexpected(std::move(written.error()));
  return CsvTextExport{std::move(sink.text), *written};
}

CoreError csv_write_failed(std::string_view path, const std::error_code& error) {
  return CoreError::invalid(fmt::format("writing {} failed: {}", path, error.message()));
}

}  // namespace velk::core::data
