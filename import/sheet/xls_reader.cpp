// Older Excel workbooks (xls, BIFF2 to BIFF8) through FreeXL, which turns dates and times into
// texts in the workbook's own date system. FreeXL does not say which sheets are hidden, so every
// sheet counts as shown.
#include <freexl.h>

#include "import/sheet/workbook_reader.hpp"

namespace velk::import {
namespace {

struct CloseBook {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using BookHandle = std::unique_ptr<const void, CloseBook>;

class XlsReader final : public WorkbookReader {
 public:
  XlsReader(BookHandle book, std::vector<SheetInfo> sheets) : book_(std::move(book)), sheets_(std::move(sheets)) {}
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }

  ImportResult<UsedArea> read_sheet(const std::string& name) override {
    std::size_t index = 0;
    while (index < sheets_.size() && sheets_[index].name != name) ++index;
    if (index == sheets_.size()) return std::unexpected(broken_workbook("the workbook has no sheet " + name));
    if (freexl_select_active_worksheet(book_.get(), static_cast<unsigned short>(index)) != FREEXL_OK)
      return std::unexpected(broken_workbook("sheet " + name + " cannot be read"));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book_.get(), &rows, &columns) != FREEXL_OK)
      return std::unexpected(broken_workbook("sheet " + name + " cannot be read"));
    if (static_cast<std::uint64_t>(rows) * columns > most_sheet_cells)
      return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
    AreaBuilder area;
    for (unsigned int r = 0; r < rows; ++r) {
      for (unsigned short c = 0; c < columns; ++c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(book_.get(), r, c, &value) != FREEXL_OK) continue;
        if (!area.put(r + 1, c + 1u, raw_of(value))) return std::unexpected(broken_workbook("sheet " + name + " is larger than Velkora reads"));
      }
    }
    return area.finish();
  }

 private:
  static RawCell raw_of(const FreeXL_CellValue& value) {
    switch (value.type) {
      case FREEXL_CELL_INT: return raw_cell::Integer{value.value.int_value};
      case FREEXL_CELL_DOUBLE: return raw_cell::Float{value.value.double_value};
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT: return raw_cell::Text{value.value.text_value ? value.value.text_value : ""};
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_TIME: return raw_cell::IsoDateTime{value.value.text_value ? value.value.text_value : ""};
      case FREEXL_CELL_DATETIME: {
        std::string text = value.value.text_value ? value.value.text_value : "";
        if (const auto space = text.find(' '); space != std::string::npos) text[space] = 'T';
        return raw_cell::IsoDateTime{std::move(text)};
      }
      default: return raw_cell::Empty{};
    }
  }

  BookHandle book_;
  std::vector<SheetInfo> sheets_;
};

}  // namespace

ImportResult<std::unique_ptr<WorkbookReader>> open_xls(const std::filesystem::path& path) {
  const void* handle = nullptr;
  const int opened = freexl_open(path.c_str(), &handle);
  BookHandle book(handle);
  if (opened != FREEXL_OK || !handle) return std::unexpected(broken_workbook("not an Excel 97-2003 workbook (" + std::to_string(opened) + ")"));
  unsigned int count = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
    return std::unexpected(broken_workbook("the workbook's sheets cannot be listed"));
  unsigned int password = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password != FREEXL_BIFF_PLAIN)
    return std::unexpected(broken_workbook("the workbook is protected by a password"));
  std::vector<SheetInfo> sheets;
  for (unsigned int i = 0; i < count && i < 65535; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
      return std::unexpected(broken_workbook("the workbook's sheets cannot be listed"));
    sheets.push_back({name, false});
  }
  return std::make_unique<XlsReader>(std::move(book), std::move(sheets));
}

}  // namespace velk::import
