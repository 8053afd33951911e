// The size of one commit_edit request counted in advance, and the refusal of one too big to send.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/data/writing/row_edit.hpp"
#include "import/records/import_answers.hpp"

namespace velk::import {

class RequestSize {
 public:
  explicit RequestSize(const std::string& table);
  void add(const core::data::RowEdit& edit);
  std::uint64_t bytes() const { return bytes_; }
  std::uint64_t edits() const { return edits_; }

 private:
  std::uint64_t bytes_ = 0;
  std::uint64_t edits_ = 0;
};

// Nothing when the request fits; else "import.tooBig" with rows per file at 0.9 of the limit,
// at least 1, cut to two significant digits.
std::optional<Remark> check_too_big(std::uint64_t limit, const RequestSize& size, std::uint64_t rows);

}  // namespace velk::import
