// SourceRows: what a reader gives a check or a run, every cell already converted to its column's type.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/value/value.hpp"

namespace velk::import {

struct SourceRows {
  std::vector<std::vector<core::value::Value>> rows;
  std::vector<std::uint64_t> emptied;                           // per column: values present that did not convert
  std::vector<std::uint64_t> row_numbers;                       // each row's number in the file, from 1
  std::set<std::pair<std::size_t, std::size_t>> emptied_cells;  // (row, column) from 0
};

}  // namespace velk::import
