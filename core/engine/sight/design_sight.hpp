// What a caller without full rights may not reach through a design it saves: fields of other
// tables it cannot see, and forms or tables behind steps it may not read. Only what differs from
// the stored version is looked at, so a design someone else made can be saved again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/design/form.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/macro/macro_checks.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

velk::Expected<void, CommandError> check_form_fields(Engine& engine, std::int64_t user_id, bool full_rights,
                                                     std::string_view table, const Form& form,
                                                     const std::optional<std::string>& rename_from);

// Run only for callers without full rights; refusals speak as if the hidden thing did not exist.
velk::Expected<void, CommandError> check_design_steps(Engine& engine, std::int64_t user_id, std::string_view table,
                                                      std::span<const StepList> lists, std::span<const Step> stored);

}  // namespace velk::core::engine
