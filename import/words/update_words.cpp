// Update import messages, each with its English text and the same as a Said with lists of numbers
// and held conditions.
#include "import/words/update_words.hpp"

#include "core/schema/fields/type_words.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::import::words {
namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

template <class N>
std::vector<core::value::SaidItem> number_items(const std::vector<N>& numbers) {
  std::vector<core::value::SaidItem> items;
  for (const auto n : numbers) items.push_back({std::to_string(n), std::nullopt});
  return items;
}

template <class N>
std::string numbers_text(const std::vector<N>& numbers) {
  std::vector<std::string> texts;
  for (const auto n : numbers) texts.push_back(std::to_string(n));
  return list_text(texts);
}

std::vector<core::value::SaidItem> held_items(const std::vector<Held>& held) {
  std::vector<core::value::SaidItem> items;
  for (const auto& [field, value] : held)
    items.push_back({field + " is " + value, core::value::said("import.holds", {{"field", field}, {"value", value}})});
  return items;
}

std::string held_text(const std::vector<Held>& held) {
  std::vector<std::string> texts;
  for (const auto& [field, value] : held) texts.push_back(field + " is " + value);
  return list_text(texts);
}

Remark about_table(std::string_view key, std::string text, std::string_view table) {
  return {std::move(text), core::value::said(key, {{"table", std::string(table)}})};
}

Remark about_record(std::string_view key, std::string text, std::string_view table, std::int64_t record,
                    std::uint64_t row) {
  return {std::move(text),
          core::value::said(
              key, {{"table", std::string(table)}, {"record", std::to_string(record)}, {"row", std::to_string(row)}})};
}

}  // namespace

Remark match_none(std::string_view table) {
  return {"Choose a field of " + quoted(table) + " to match the rows of the file to its records.",
          core::value::said("import.update.matchNone", {{"table", std::string(table)}})};
}

Remark match_many(std::uint64_t most) {
  return {"A row can be matched on at most " + std::to_string(most) + " fields; choose fewer.",
          core::value::said("import.update.matchMany", {{"count", std::to_string(most)}})};
}

Remark match_twice(std::string_view field) {
  return {quoted(field) + " is chosen twice to match on; choose it once.",
          core::value::said("import.update.matchTwice", {{"field", std::string(field)}})};
}

Remark match_unaimed(std::string_view field) {
  return {quoted(field) +
              " is chosen to match on, but no column of the file goes into it; choose a column for it, or match on "
              "another field.",
          core::value::said("import.update.matchUnaimed", {{"field", std::string(field)}})};
}

Remark several(std::uint64_t row, const std::vector<Held>& held, const std::vector<std::int64_t>& records) {
  core::value::Said said = core::value::said("import.update.several", {{"row", std::to_string(row)}});
  said = core::value::add_said_list(std::move(said), "held", held_items(held));
  said = core::value::add_said_list(std::move(said), "records", number_items(records));
  return {"Row " + std::to_string(row) + " of the file, where " + held_text(held) + ", matches records " +
              numbers_text(records) + ". Change the file, or match on more fields.",
          std::move(said)};
}

Remark same_record(std::int64_t record, const std::vector<Held>& held, const std::vector<std::uint64_t>& rows) {
  core::value::Said said = core::value::said("import.update.sameRecord", {{"record", std::to_string(record)}});
  said = core::value::add_said_list(std::move(said), "held", held_items(held));
  said = core::value::add_said_list(std::move(said), "rows", number_items(rows));
  said.params.insert_or_assign("count", std::to_string(rows.size()));
  return {"Rows " + numbers_text(rows) + " of the file, where " + held_text(held) + ", all match record " +
              std::to_string(record) + ". Change the file, or match on more fields.",
          std::move(said)};
}

Remark same_new(const std::vector<Held>& held, const std::vector<std::uint64_t>& rows) {
  core::value::Said said = core::value::said("import.update.sameNew");
  said = core::value::add_said_list(std::move(said), "held", held_items(held));
  said = core::value::add_said_list(std::move(said), "rows", number_items(rows));
  said.params.insert_or_assign("count", std::to_string(rows.size()));
  return {"Rows " + numbers_text(rows) + " of the file, where " + held_text(held) +
              ", match no record. They would be added as " + std::to_string(rows.size()) +
              " records that the fields you match on cannot tell apart. Change the file, or match on more fields.",
          std::move(said)};
}

Remark cannot_add(std::string_view table, std::uint64_t count) {
  const std::string rows = count == 1 ? "the 1 row that matches" : "the " + std::to_string(count) + " rows that match";
  return {
      "You are not allowed to add records to " + quoted(table) + ", so " + rows +
          " no record cannot be added. Choose \u201cUpdate the records that match\u201d.",
      core::value::said("import.update.cannotAdd", {{"table", std::string(table)}, {"count", std::to_string(count)}})};
}

Remark update_unfilled(std::string_view table, const std::vector<std::string>& fields, std::uint64_t count) {
  const std::string rows = count == 1 ? "the 1 row that matches" : "the " + std::to_string(count) + " rows that match";
  core::value::Said said =
      add_names(core::value::said("import.update.unfilled", {{"table", std::string(table)}}), "fields", fields);
  said.params.insert_or_assign("count", std::to_string(count));
  return {"No column of the file fills " + names_text(fields) + ", which every record of " + quoted(table) +
              " must have. So " + rows +
              " no record cannot be added. Choose a column, or choose \u201cUpdate the records that match\u201d.",
          std::move(said)};
}

Remark narrowed(std::string_view table) {
  return about_table("import.update.narrowed",
                     "Your role lets you see only some of the records in " + quoted(table) +
                         ". A row can match only a record you can see. A row whose record is hidden from you matches "
                         "no record.",
                     table);
}

Remark narrowed_unsaid(std::string_view table) {
  return about_table("import.update.narrowedUnsaid",
                     "The computer that holds this database runs an older Velkora. It does not say whether your role "
                     "lets you see every record in " +
                         quoted(table) + ". A row can match only a record you can see.",
                     table);
}

Remark unread(std::string_view table) {
  return about_table("import.update.unread",
                     "The records in " + quoted(table) +
                         " were not read before the import started, so nothing was changed. Look at the preview "
                         "again, then start the import.",
                     table);
}

Remark file_changed(std::string_view table) {
  return about_table("import.update.fileChanged",
                     "The file has changed since the preview read it, so nothing was changed in " + quoted(table) +
                         ". Look at the preview again, then start the import again.",
                     table);
}

Remark choice_changed(std::string_view table) {
  return about_table("import.update.choiceChanged",
                     "What the rows do has changed since the preview counted them, so nothing was changed in " +
                         quoted(table) + ". Look at the preview again, then start the import again.",
                     table);
}

Remark record_changed(std::string_view table, std::int64_t record, std::uint64_t row) {
  return about_record("import.update.changed",
                      "Record " + std::to_string(record) + ", which row " + std::to_string(row) +
                          " of the file matches, has changed since the preview read it, so nothing was changed in " +
                          quoted(table) + ". Look at the preview again, then start the import again.",
                      table, record, row);
}

Remark record_gone(std::string_view table, std::int64_t record, std::uint64_t row) {
  return about_record("import.update.gone",
                      "Record " + std::to_string(record) + ", which row " + std::to_string(row) +
                          " of the file matched, has been deleted since the preview read it, or you can no longer see "
                          "it. So nothing was changed in " +
                          quoted(table) + ". Look at the preview again, then start the import again.",
                      table, record, row);
}

Remark record_busy(std::string_view table, std::int64_t record, std::uint64_t row, std::string_view holder) {
  Remark out = about_record("import.update.busy",
                            "Record " + std::to_string(record) + ", which row " + std::to_string(row) +
                                " of the file matches, is being edited by " + std::string(holder) +
                                " right now, so nothing was changed in " + quoted(table) +
                                ". Try again when they have finished.",
                            table, record, row);
  out.said.params.insert_or_assign("holder", std::string(holder));
  return out;
}

Remark stopped(std::string_view table, std::uint64_t count) {
  const std::string rows = count == 1 ? "1 row of the file stops" : std::to_string(count) + " rows of the file stop";
  return {
      rows + " the import, so nothing was changed in " + quoted(table) + ". Look at the preview again to see why.",
      core::value::said("import.update.stopped", {{"table", std::string(table)}, {"count", std::to_string(count)}})};
}

Remark widen(std::string_view field, const core::value::FieldType& to, std::uint64_t count) {
  const std::string holds = core::schema::type_plural(to);
  core::value::Said said =
      core::value::said("import.widen", {{"field", std::string(field)}, {"count", std::to_string(count)}});
  said = core::value::add_said_part(std::move(said), "holds", holds, core::schema::holds_said(to));
  const std::string fit = count == 1 ? "so that 1 value fits." : "so that " + std::to_string(count) + " values fit.";
  return {quoted(field) + " will be widened to hold " + holds + ", " + fit, std::move(said)};
}

core::value::CommandError widen_refused(std::string_view field, const core::value::FieldType& to,
                                        const core::value::CommandError& why) {
  const std::string holds = core::schema::type_plural(to);
  const MessagePart cause = engine_error_words(why);
  core::value::Said said = core::value::said("import.widenRefused", {{"field", std::string(field)}});
  said = core::value::add_said_part(std::move(said), "holds", holds, core::schema::holds_said(to));
  said = core::value::add_said_part(std::move(said), "why", cause.text, cause.said);
  core::value::CommandError error =
      core::value::CommandError::invalid(quoted(field) + " could not be widened to hold " + holds + ": " + cause.text);
  error.with_said(std::move(said));
  return error;
}

}  // namespace velk::import::words
