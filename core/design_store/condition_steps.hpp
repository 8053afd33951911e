// The condition steps of buttons and macros (only-if, run-macro-if), their tests, and the places that hold them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design_store/design_field_uses.hpp"
#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::design_store {

// The test a step stands for, looking through only-if wrappers that carry a step of their own;
// none when what is found decides nothing.
const Step* test_of(const Step& step);

// Whether one step (or one test) counts for the caller.
using StepCounts = std::function<bool(const Step& step)>;

// Buttons of the table's forms (forms by name regardless of case, buttons in item order), then
// the table's macros (by name regardless of case), each listed once, for its first step that counts.
velk::Expected<std::vector<TestUse>, CoreError> places_where(const Connection& db, std::string_view table,
                                                             const StepCounts& counts);

// The same for the tests among the steps.
velk::Expected<std::vector<TestUse>, CoreError> tests_where(const Connection& db, std::string_view table,
                                                            const StepCounts& counts);

// The tests that read the field.
velk::Expected<std::vector<TestUse>, CoreError> tests_reading_field(const Connection& db, const FieldAt& at);

}  // namespace velk::core::design_store
