// Unsent: which of the newer keys one request from a desk left out, worked out from its shape.
#pragma once

#include <cstdint>
#include <vector>

#include "core/protocol/command.hpp"
#include "core/protocol/command_shape.hpp"

namespace velk::core::compat {

// Lists hold 0-based positions in ascending order: item positions, or ordinals among the steps,
// rules or totals of one kind.
struct Unsent {
  std::vector<std::uint32_t> field_items_without_style_name;
  std::vector<std::uint32_t> related_items_without_sort;
  std::vector<std::uint32_t> related_items_without_read_only;
  std::vector<std::uint32_t> export_steps_without_web_page;
  std::vector<std::uint32_t> one_of_rules_without_several;
  std::vector<std::uint32_t> one_of_rules_without_from;
  std::vector<std::uint32_t> field_items_without_read_only;
  std::vector<std::uint32_t> field_items_without_label_width;
  std::vector<std::uint32_t> show_related_steps_without_form;
  std::vector<std::uint32_t> totals_without_shade;
  std::vector<std::uint32_t> open_table_steps_without_app;
  std::vector<std::uint32_t> show_form_steps_without_grid;
  bool missing_text_pt = false;
  bool missing_web_template = false;
  bool missing_down_inner = false;
  bool missing_across_inner = false;
  bool missing_subtotals = false;
  bool no_via_anywhere = false;
  bool missing_currency = false;
  bool missing_more = false;
  bool missing_macro_key = false;
  bool missing_found_set = false;
  bool missing_side_by_side = false;
  bool missing_last_columns = false;
  bool missing_row_totals = false;
  bool missing_average_label = false;
  bool missing_shade_total_rows = false;
  bool missing_every_record = false;
  bool missing_counts = false;

  bool empty() const { return *this == Unsent{}; }
  bool operator==(const Unsent&) const = default;
};

// True when a sorted list of positions holds this one.
bool unsent_at(const std::vector<std::uint32_t>& positions, std::size_t position);

// What the request's shape says it left out; only what its command sends can be missing.
Unsent request_features(CommandKind kind, const ArgsShape& shape);

}  // namespace velk::core::compat
