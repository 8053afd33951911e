// Older Excel workbooks (xls, Excel 5.0 to 2003): the workbook stream taken from the compound file
// (read by the compound-file reader program, out of this process) and its records read here, since
// no library on the system reads them safely. An encrypted xlsx comes in the same kind of file. A
// file of the records alone (an Excel 2 to 4 worksheet, or a later stream some programs write so)
// is its own stream.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/mail/compound/compound_file.hpp"
#include "core/mail/compound/compound_walk.hpp"
#include "core/value/text/utf8.hpp"
#include "import/sheet/ooxml_decrypt.hpp"
#include "import/sheet/xls_decrypt.hpp"
#include "import/sheet/xls_parts.hpp"
#include "import/source/file_bytes.hpp"

namespace velk::import {
namespace xls {
namespace {

class XlsReader final : public WorkbookReader {
 public:
  XlsReader(std::string stream, Globals globals) : stream_(std::move(stream)), globals_(std::move(globals)) {
    for (const auto& sheet : globals_.sheets) sheets_.push_back({sheet.name, sheet.hidden});
  }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  ImportResult<void> read_rows(const std::string& name, SheetRowsOut& out) override {
    for (const auto& sheet : globals_.sheets)
      if (sheet.name == name) return read_sheet_cells(stream_, globals_, sheet, out);
    return std::unexpected(broken_workbook("the workbook has no sheet " + name));
  }

 private:
  std::string stream_;
  Globals globals_;
  std::vector<SheetInfo> sheets_;
};

// The workbook stream: "Workbook" from Excel 97 on, "Book" before; some writers change the case.
ImportResult<std::string> workbook_stream(const core::mail::CompoundFile& file) {
  const auto entries = file.entries("");
  if (entries) {
    for (const char* wanted : {"Workbook", "Book"}) {
      for (const auto& entry : *entries) {
        if (!entry.stream || !core::value::same_ignoring_ascii_case(entry.name, wanted)) continue;
        if (entry.size > most_part_bytes)
          return std::unexpected(broken_workbook("the workbook is larger than Velkora reads"));
        // A stream whose chain of sectors ends before the size its entry gives is the bytes the
        // chain holds, as other readers take it; its records then say whether the workbook is whole.
        auto bytes = file.read("/" + entry.name, entry.size);
        if (!bytes || bytes->empty()) return std::unexpected(broken_workbook("the workbook's stream cannot be read"));
        return std::string(bytes->begin(), bytes->end());
      }
    }
  }
  return std::unexpected(not_a_workbook());
}

ImportResult<std::unique_ptr<WorkbookReader>> read_workbook_stream(std::string stream) {
  // Excel 2 to 4 have encryption of their own, whose FILEPASS their globals refuse outright.
  ImportResult<Encryption> encryption = Encryption::none;
  if (stream_early_version(stream) == 0) encryption = open_built_in_encryption(stream);
  if (!encryption) return std::unexpected(std::move(encryption.error()));
  auto globals = read_globals(stream, *encryption == Encryption::opened);
  if (!globals) return std::unexpected(std::move(globals.error()));
  return std::make_unique<XlsReader>(std::move(stream), std::move(*globals));
}

ImportResult<std::unique_ptr<WorkbookReader>> read_xls_workbook(const core::mail::CompoundFile& file) {
  auto stream = workbook_stream(file);
  if (!stream) return std::unexpected(std::move(stream.error()));
  return read_workbook_stream(std::move(*stream));
}

// A file that is a workbook's records alone, as Excel 2 to 4 saved a worksheet (and as some
// programs write a later form's stream): it starts with a BOF record of a form read here.
bool starts_with_bof(std::string_view bytes) {
  return stream_early_version(bytes) != 0 || (bytes.size() >= 4 && bytes.starts_with(std::string_view("\x09\x08", 2)));
}

// The streams a workbook's compound file may hold that the readers take: matched ignoring case.
const std::vector<std::string> workbook_streams{"/Workbook", "/Book", "/EncryptionInfo", "/EncryptedPackage"};

// The compound file's tree and the streams above, from the reader program. Together they cannot
// hold more than the file.
ImportResult<core::mail::CompoundFile> ask_compound_reader(std::span<const std::uint8_t> raw) {
  using core::mail::CompoundProblem;
  // The raw tables are walked first, so none that points outside the file or loops reaches libgsf.
  if (!core::mail::compound_tree_depth(raw))
    return std::unexpected(broken_workbook("the workbook's compound file is damaged"));
  auto file = core::mail::CompoundFile::open(raw, {raw.size(), most_part_bytes, workbook_streams});
  if (file) return std::move(*file);
  switch (file.error()) {
    case CompoundProblem::too_large:
      return std::unexpected(broken_workbook("the workbook is larger than Velkora reads"));
    case CompoundProblem::too_slow:
      return std::unexpected(
          broken_workbook("the workbook could not be read; its reading took too long, so it may be damaged"));
    case CompoundProblem::too_much_memory:
      return std::unexpected(
          broken_workbook("the workbook could not be read; its reading took too much memory, so it may be damaged"));
    case CompoundProblem::no_reader:
      return std::unexpected(broken_workbook("the workbook could not be read: Velkora's reader of compound files (" +
                                             std::string(core::mail::compound_reader_name) +
                                             ") is missing beside the program; install Velkora again"));
    case CompoundProblem::not_now:
      return std::unexpected(
          broken_workbook("the workbook could not be read now: the reader could not be started; try again"));
    case CompoundProblem::damaged: break;
  }
  return std::unexpected(broken_workbook("the workbook's compound file is damaged"));
}

}  // namespace
}  // namespace xls

ImportResult<std::unique_ptr<WorkbookReader>> open_compound_workbook(const core::mail::CompoundFile& file) {
  const auto entries = file.entries("");
  // Either stream says the workbook is saved encrypted, even where a writer left the other out.
  const bool encrypted =
      entries && std::any_of(entries->begin(), entries->end(), [](const auto& entry) {
        return entry.stream && (core::value::same_ignoring_ascii_case(entry.name, "EncryptedPackage") ||
                                core::value::same_ignoring_ascii_case(entry.name, "EncryptionInfo"));
      });
  if (encrypted) return open_encrypted_ooxml(file);
  // Some programs save an older workbook under the newer name.
  return xls::read_xls_workbook(file);
}

ImportResult<std::unique_ptr<WorkbookReader>> open_compound_ooxml(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, most_part_bytes + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() > most_part_bytes)
    return std::unexpected(broken_workbook("the workbook is larger than Velkora reads"));
  auto file = xls::ask_compound_reader(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!file) return std::unexpected(std::move(file.error()));
  // The reader has the file's bytes: they go before its streams are copied out, which would
  // otherwise hold the file and its streams several times over at once.
  std::string().swap(*bytes);
  return open_compound_workbook(*file);
}

ImportResult<std::unique_ptr<WorkbookReader>> open_xls(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, most_part_bytes + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() > most_part_bytes)
    return std::unexpected(broken_workbook("the workbook is larger than Velkora reads"));
  if (!std::string_view(*bytes).starts_with(compound_file_magic)) {
    if (xls::starts_with_bof(*bytes)) return xls::read_workbook_stream(std::move(*bytes));
    return std::unexpected(not_a_workbook());
  }
  auto file = xls::ask_compound_reader(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
  if (!file) return std::unexpected(std::move(file.error()));
  // The reader has the file's bytes: they go before its streams are copied out, which would
  // otherwise hold the file and its streams several times over at once.
  std::string().swap(*bytes);
  return open_compound_workbook(*file);
}

}  // namespace velk::import
