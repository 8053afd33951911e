// Fuzz target for the reader of the Access child's answers: the child runs libmdb on a hostile
// file, so its answers are hostile bytes too, read within their bounds or refused. A table's
// answer comes in the pipe's parts, so it is read twice: whole, and in parts of the sizes the
// input's first bytes choose, which must come to the same rows and the same refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import/access/access_answer.hpp"

namespace {

// A row's values as the child writes them, so two rows compare bit for bit (NaNs too).
std::string encoded(const std::vector<velk::import::AccessValue>& row) {
  velk::import::access_answer::Writer out(-1);
  for (const auto& value : row) out.value(value);
  return out.kept();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::import;
  if (size < 2) return 0;
  const std::size_t first_part = data[0] % 64 + 1;
  const std::size_t part = data[1] % 16 + 1;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 2, size - 2);
  (void)access_answer::read_stores_utf16(answer);
  (void)access_answer::read_catalog(answer);
  auto whole = access_answer::read_table(answer);
  if (whole) {
    for (const auto& row : whole->rows)
      if (row.size() != whole->columns.size()) std::abort();
  }

  std::uint64_t rows = 0;
  access_answer::TableReader reader(
      [&](const std::vector<AccessColumnDef>& columns, std::vector<AccessValue>& row) -> ImportResult<void> {
        if (row.size() != columns.size()) std::abort();
        if (whole && (rows >= whole->rows.size() || encoded(whole->rows[rows]) != encoded(row))) std::abort();
        ++rows;
        return {};
      });
  std::string refused;
  for (std::size_t at = 0, next = first_part; at < answer.size() && refused.empty(); at += next, next = part) {
    if (auto took = reader.take(answer.substr(at, next)); !took) refused = import_error_text(took.error());
  }
  auto end = reader.finish();
  if (refused.empty() && !end) refused = import_error_text(end.error());
  if (whole.has_value() != refused.empty()) std::abort();
  if (whole) {
    if (end->rows != whole->rows.size() || end->counted != whole->counted || end->unreadable != whole->unreadable ||
        end->columns.size() != whole->columns.size())
      std::abort();
  } else if (refused != import_error_text(whole.error())) {
    std::abort();
  }
  return 0;
}
