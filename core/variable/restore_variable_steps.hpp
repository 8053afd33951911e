// Putting back the variable steps that a desk older than 1.7.4 sent without their wrapped step.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/design/form.hpp"
#include "core/macro/macro.hpp"

namespace velk::core::variable {

// One step of a stored design with the text that owns it (a macro's name, a button's label).
struct OwnedStep {
  std::string owner;
  Step step;
};

// Replaces each bare only_if in `arrived` whose `when` matches a stored wrapper (an only_if with
// a variable_step) by a copy of that wrapper. Answers the owner of the first stored wrapper that
// came back fewer times than it was stored, or nothing when none was lost.
std::optional<std::string> restore_variable_steps(const std::vector<OwnedStep>& stored, std::vector<Step*>& arrived);

// Over a macro: the stored steps are owned by the stored macro's name.
std::optional<std::string> restore_macro_variable_steps(const Macro& stored, Macro& arrived);

// Over a form: the stored steps of every button are owned by that button's label; the arrived
// steps of all buttons are taken as one run.
std::optional<std::string> restore_form_variable_steps(const Form& stored, Form& arrived);

}  // namespace velk::core::variable
