// Taking back, from a stored form or macro, the parts an older desk's request left out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compat/unsent.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/macro/macro.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::compat {

using Positions = std::vector<std::uint32_t>;

// The related field's display name as the form's table sees it; none when it cannot be found.
std::optional<std::string> related_field_display_name(const Connection& db, std::string_view table,
                                                      std::string_view relationship, std::string_view field);

// Notes an older desk was sent for fields reached through a relationship, turned back into the
// stored field items at the place where the note now stands.
// With `unlinked_fields`, a field item kept without its relationship where the stored form has it
// through one, at the same place, is the stored item too (a desk before 1.7.0 knows no `via`).
void merge_via_items(std::vector<Item>& items, const std::vector<Item>& stored, const Connection& db,
                     std::string_view table, bool unlinked_fields = true);
void merge_field_items(std::vector<Item>& items, const std::vector<Item>& stored, const Unsent& unsent);
void merge_related_items(std::vector<Item>& items, const std::vector<Item>& stored, const Unsent& unsent);

// Steps of all buttons of a form in item order, or of a macro.
std::vector<Step*> button_steps(std::vector<Item>& items);
std::vector<const Step*> button_steps(const std::vector<Item>& items);

void merge_show_related_forms(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                              const Positions& without_form);
// False when the stored web pages cannot be placed in the request's export steps.
bool restore_web_pages(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                       const Positions& without_web_page);

// Pairs of (request button, stored button) indexes into the item lists, by label and position.
std::vector<std::pair<std::size_t, std::size_t>> match_buttons(const std::vector<Item>& items,
                                                               const std::vector<Item>& stored);
// Within one pair of step lists; `without` holds ordinals within these lists' own steps of the kind.
void merge_open_table_apps(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                           const Positions& without_app);
void merge_show_form_grids(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                           const Positions& without_grid, const std::vector<std::string>& grid_names);

// The form case of older_desk_check for save_form, and the macro case for save_macro.
velk::Expected<void, CoreError> older_desk_form(const Connection& db, std::string_view table, Form& form,
                                                const std::optional<std::string>& rename_from, const Unsent& unsent);
velk::Expected<void, CoreError> older_desk_macro(const Connection& db, std::string_view table, Macro& macro,
                                                 const std::optional<std::string>& rename_from, const Unsent& unsent);
// The item and button merges a certificate's form takes (no notes, no web pages).
velk::Expected<void, CoreError> merge_certificate_form(const Connection& db, std::string_view table, Form& form,
                                                       const Form& stored, const Unsent& unsent);

}  // namespace velk::core::compat
