// Counting a commit_edit request's bytes and suggesting how many rows fit in one.
#include "import/request/too_big.hpp"

#include <cmath>
#include <limits>

#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_json.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {

RequestSize::RequestSize(const std::string& table) {
  core::data::CommitEditArgs args;
  args.table = table;
  core::protocol::command_json_size(core::protocol::Command::make<core::protocol::kinds::commit_edit>(std::move(args)),
                                    bytes_);
}

void RequestSize::add(const core::data::RowEdit& edit) {
  bytes_ += core::json::byte_count(edit) + (edits_ > 0 ? 1 : 0);
  ++edits_;
}

std::optional<Remark> check_too_big(std::uint64_t limit, const RequestSize& size, std::uint64_t rows) {
  if (size.bytes() <= limit || size.edits() == 0) return std::nullopt;
  const double x =
      (static_cast<double>(limit) * 0.9) / (static_cast<double>(size.bytes()) / static_cast<double>(size.edits()));
  std::uint64_t fit = 0;
  if (std::isnan(x) || x < 0)
    fit = 0;
  else if (x >= 18446744073709551615.0)
    fit = std::numeric_limits<std::uint64_t>::max();
  else
    fit = static_cast<std::uint64_t>(x);
  if (fit == 0) fit = 1;
  std::uint64_t p = 1;
  while (fit / p >= 100) p *= 10;
  return words::too_big(rows, fit / p * p);
}

}  // namespace velk::import
