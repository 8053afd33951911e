// Fuzz target for the reader of the Access child's answers: the child runs libmdb on a hostile
// file, so its answers are hostile bytes too, read within their bounds or refused.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "import/access/access_answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velk::import;
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  (void)access_answer::read_stores_utf16(answer);
  (void)access_answer::read_catalog(answer);
  if (auto table = access_answer::read_table(answer)) {
    for (const auto& row : table->rows)
      if (row.size() != table->columns.size()) std::abort();
  }
  return 0;
}
