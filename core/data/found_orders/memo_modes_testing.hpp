// For tests: the ways a reading runs, so every case of paging, locating and found ids runs
// plainly, with whole orders kept from the first page, with short stretches of orders kept from
// the first page on, whose edges every reading then meets, and with short first stretches kept
// for the pages near the start, and with whole orders read aside from the first page on, which
// the deep pages then wait for.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/data/reading/read_memo.hpp"

namespace velk::core::testing {

enum class MemoMode { plain, kept, stretches, first_stretches, aside };

inline MemoLimits memo_limits(MemoMode mode) {
  switch (mode) {
    case MemoMode::stretches: return MemoLimits{.order_from = 0, .window_rows = 3, .windows_everywhere = true};
    case MemoMode::first_stretches: return MemoLimits{.window_rows = 3, .windows_everywhere = true};
    case MemoMode::kept: return MemoLimits{.order_from = 0, .window_rows = 0};
    // Pages past the first few records are deep; those before them start the reading aside.
    case MemoMode::aside: return MemoLimits{.order_from = 4, .window_rows = 0, .aside_from = 0, .count_aside_from = 0};
    case MemoMode::plain: break;
  }
  // Nothing of an order kept below the depth where deep pages start.
  return MemoLimits{.window_rows = 0};
}

// Whether the mode's tables get an index for each sort field, so that stretches are read along
// an index and places are counted along it as on a large table.
inline bool memo_mode_indexes(MemoMode mode) { return mode == MemoMode::stretches; }

inline const auto all_memo_modes =
    ::testing::Values(MemoMode::plain, MemoMode::kept, MemoMode::stretches, MemoMode::first_stretches, MemoMode::aside);

inline std::string memo_mode_name(const ::testing::TestParamInfo<MemoMode>& info) {
  switch (info.param) {
    case MemoMode::plain: return "plain";
    case MemoMode::kept: return "kept";
    case MemoMode::stretches: return "stretches";
    case MemoMode::first_stretches: return "first_stretches";
    case MemoMode::aside: return "aside";
  }
  return "unknown";
}

}  // namespace velk::core::testing
