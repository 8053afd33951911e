// Rewriting the steps every stored design carries: form buttons, the forms of certificates, and macros.
#pragma once

#include <functional>
#include <vector>

#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Hands the steps of every button of every form (certificates' forms too) and of every macro to
// `rewrite`, and stores again each design whose steps it changed (it answers true for those).
velk::Expected<void, CoreError> rewrite_steps_in_designs(ChangeRun& run,
                                                         const std::function<bool(std::vector<Step>&)>& rewrite);

}  // namespace velk::core::design_store
