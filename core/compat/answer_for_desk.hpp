// Answers for an older desk: newer settings cut back or said the older way, newer steps and
// items sent as placeholder steps and notes that the host knows again when they come back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/compat/desk_version.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/protocol/response.hpp"

namespace velk::core::compat {

// The formula of the show_message step a desk before 1.7.0 is sent instead; none for a step it can run.
std::optional<std::string> step_placeholder_formula(const Step& step, const Connection& db);
void placeholder_steps(std::vector<Step>& steps, const Connection& db);
// The text note a field item reached through a relationship is sent as, with the given suffix.
item::Text related_note(const item::Field& field, const Connection& db, const std::optional<std::string>& table,
                        std::string_view suffix);
// Every field item reached through a relationship becomes a text note with the 1.7.0 suffix.
void note_related_fields(Form& form, const Connection& db, const std::optional<std::string>& table);

// Whether a record of the table meets several records through the relationship: none when that
// cannot be told (no such relationship, the table on neither side, the other side unreadable).
std::optional<bool> relationship_gives_several(const Connection& db, std::string_view table, std::string_view name);

// Runs for every answer to a desk, with the table the request named.
void adapt_answer_for_desk(Response& answer, DeskVersion desk, const Connection& db,
                           const std::optional<std::string>& table);

}  // namespace velk::core::compat
