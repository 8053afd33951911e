// What the probes of a desk's form and macro show it left out, for the older-desk adaptation.
#pragma once

#include <cstddef>
#include <vector>

#include "core/design/form_shape.hpp"
#include "core/macro/macro_shape.hpp"

namespace velk::core::design {

// Step numbers count only the steps of one kind, from 0, in the order written.
struct StepFindings {
  std::vector<std::size_t> export_without_web_page{};
  std::size_t export_count = 0;
  std::vector<std::size_t> show_related_without_form{};
  std::vector<std::size_t> open_table_without_app{};
  std::vector<std::size_t> show_form_without_grid{};
  bool operator==(const StepFindings&) const = default;
};

// Item positions count every item, from 0.
struct FormFindings {
  std::vector<std::size_t> fields_without_style_name{};
  std::vector<std::size_t> related_without_sort{};
  std::vector<std::size_t> related_without_read_only{};
  std::vector<std::size_t> fields_without_read_only{};
  std::vector<std::size_t> fields_without_label_width{};
  // No field item carries `via` while some item is a field or a text: the desk knows no via.
  bool no_via = false;
  StepFindings steps;  // over the buttons' steps, button by button in item order
  bool operator==(const FormFindings&) const = default;
};

struct MacroFindings {
  bool key_left_out = false;
  StepFindings steps;
  bool operator==(const MacroFindings&) const = default;
};

FormFindings form_request_features(const FormShape& form);
MacroFindings macro_request_features(const MacroShape& macro);

}  // namespace velk::core::design
