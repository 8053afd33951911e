// What a form must satisfy to be stored, and the shaping that puts its numbers in range on the way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/relate/related.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::design_check {

inline constexpr std::uint16_t narrowest_form = 24;
inline constexpr std::uint16_t widest_form = 400;
inline constexpr std::uint16_t smallest_item = 2;
inline constexpr std::uint16_t tallest_item = 400;
inline constexpr std::uint16_t lowest_item = 4000;
inline constexpr std::uint16_t widest_label = 400;

// The name, the width, then each item in order; `table` carries the table's variables as fields.
velk::Expected<void, CoreError> check_form_definition(Form& form, const TableDef& table);

// Each variable box must name a variable of the table; its text becomes the placeholder older desks show.
velk::Expected<void, CoreError> check_variable_boxes(Form& form, const TableDef& table,
                                                     std::span<const Variable> variables);

// Panels sorted by a field the related table has, and fields reached through a relationship of
// the table; items the stored version already had unchanged pass. `form` carries the trimmed name.
velk::Expected<void, CoreError> check_panel_sorts(const Connection& db, std::string_view table, const Form& form,
                                                  std::span<const Related> relationships, const Form* stored);
velk::Expected<void, CoreError> check_reached_fields(const Connection& db, const TableDef& table, const Form& form,
                                                     std::span<const Related> relationships, const Form* stored);

// Whether one record of the table reaches several through each reached field; the engine decides.
void mark_several(std::vector<Item>& items, std::string_view table, std::span<const Related> relationships);

}  // namespace velk::core::design_check
