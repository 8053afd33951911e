// Older Excel workbooks (xls, Excel 5.0 to 2003): the workbook stream taken from the compound file
// and its records read here, since no library on the system reads them safely.
#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "core/mail/compound_file.hpp"
#include "core/mail/compound_walk.hpp"
#include "core/value/utf8.hpp"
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
        auto bytes = file.read("/" + entry.name, entry.size);
        if (!bytes) return std::unexpected(broken_workbook("the workbook's stream cannot be read"));
        return std::string(bytes->begin(), bytes->end());
      }
    }
  }
  return std::unexpected(broken_workbook("not an Excel 97-2003 workbook"));
}

}  // namespace
}  // namespace xls

ImportResult<std::unique_ptr<WorkbookReader>> open_compound_ooxml(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, most_part_bytes + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  const std::span raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  std::optional<core::mail::CompoundFile> file;
  if (bytes->size() <= most_part_bytes && core::mail::compound_tree_depth(raw))
    file = core::mail::CompoundFile::open(raw);
  if (file) {
    const auto entries = file->entries("");
    const bool encrypted = entries && std::any_of(entries->begin(), entries->end(), [](const auto& entry) {
                             return entry.stream && entry.name == "EncryptedPackage";
                           });
    if (encrypted) {
      return std::unexpected(broken_workbook(
          "the workbook is protected by a password (it is saved encrypted): open it in the program that made it, "
          "remove the password, save it, and import that copy"));
    }
  }
  // Some programs save an older workbook under the newer name.
  return open_xls(path);
}

ImportResult<std::unique_ptr<WorkbookReader>> open_xls(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path, most_part_bytes + 1);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  if (bytes->size() > most_part_bytes)
    return std::unexpected(broken_workbook("the workbook is larger than Velkora reads"));
  const std::span raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  constexpr std::string_view compound_magic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  if (!std::string_view(*bytes).starts_with(compound_magic)) {
    // Excel 2 to 4 wrote the records alone, starting with a BOF of their own.
    for (const std::string_view old_bof :
         {std::string_view("\x09\x00", 2), std::string_view("\x09\x02", 2), std::string_view("\x09\x04", 2)}) {
      if (std::string_view(*bytes).starts_with(old_bof))
        return std::unexpected(
            broken_workbook("the workbook was saved by an Excel older than version 5, which Velkora does not read"));
    }
    return std::unexpected(broken_workbook("not an Excel 97-2003 workbook"));
  }
  // The raw tables are walked first, so none that points outside the file or loops reaches libgsf.
  if (!core::mail::compound_tree_depth(raw))
    return std::unexpected(broken_workbook("the workbook's compound file is damaged"));
  const auto file = core::mail::CompoundFile::open(raw);
  if (!file) return std::unexpected(broken_workbook("the workbook's compound file is damaged"));
  auto stream = xls::workbook_stream(*file);
  if (!stream) return std::unexpected(std::move(stream.error()));
  auto encryption = xls::open_built_in_encryption(*stream);
  if (!encryption) return std::unexpected(std::move(encryption.error()));
  auto globals = xls::read_globals(*stream, *encryption == xls::Encryption::opened);
  if (!globals) return std::unexpected(std::move(globals.error()));
  return std::make_unique<xls::XlsReader>(std::move(*stream), std::move(*globals));
}

}  // namespace velk::import
