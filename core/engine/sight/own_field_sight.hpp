// Saved forms and macros may not name a field of their own table that the saver's role hides: a
// field item, or a step that sorts by, sets, fills or goes to it, or whose formula or condition reads
// it. The refusal speaks as if the field did not exist. A stored design that names one is held from
// the saver as a whole before this is asked (hidden_design_hold.hpp).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/design/form.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// `stored` is the form saved under the name being replaced, when there is one.
velk::Expected<void, CommandError> check_form_own_fields(Engine& engine, const Caller& caller, std::string_view table,
                                                         const Form& form, const Form* stored);

// The first of `hidden` that a step not among `stored` uses, if any.
velk::Expected<std::optional<std::string>, CommandError> hidden_field_in_steps(Engine& engine, std::string_view table,
                                                                               const std::vector<FieldDef>& hidden,
                                                                               std::span<const Step> steps,
                                                                               std::span<const Step> stored);

velk::Expected<void, CommandError> check_steps_own_fields(Engine& engine, const Caller& caller, std::string_view table,
                                                          std::span<const Step> steps, std::span<const Step> stored);

}  // namespace velk::core::engine
