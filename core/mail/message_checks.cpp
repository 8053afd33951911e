// Checking message-table set-ups against the schema, and the look-ups of live set-ups.
#include "core/mail/message_checks.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/sqlite/quote.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::mail {
namespace {

std::string join_refusal_text(std::string_view what, std::string_view table, std::string_view join,
                              std::string_view customers) {
  return fmt::format(
      "“{}” can't take e-mail messages now: {}. Press Change… on {}'s E-mail Messages card in Schema, then Save.",
      table, fmt::format(fmt::runtime(what), join), customers);
}

// A key value as the refusal shows it: whole numbers in decimal, numbers in their shortest text,
// texts trimmed, anything else empty.
std::string key_value_text(const Statement& stmt, int column) {
  switch (stmt.column_type(column)) {
    case ColumnType::integer: return std::to_string(stmt.column_int64(column));
    case ColumnType::real: return value_text(Value::number(stmt.column_double(column)));
    case ColumnType::text: return std::string(trim_white_space(stmt.column_text(column)));
    default: return "";
  }
}

}  // namespace

std::string message_table_name(const Connection& db, std::string_view table) {
  auto def = load_table_def(db, table);
  return def ? def->display_name : std::string(table);
}

CoreError field_gone_error(std::string_view table, std::string_view field, std::string_view customers) {
  return refusal(
      join_refusal_text("its field “{}” is gone", table, field, customers),
      said("messages.fieldGone",
           {{"table", std::string(table)}, {"field", std::string(field)}, {"customers", std::string(customers)}}));
}

CoreError join_gone_error(std::string_view table, std::string_view join, std::string_view customers) {
  return refusal(
      join_refusal_text("the join “{}” is gone", table, join, customers),
      said("messages.joinGone",
           {{"table", std::string(table)}, {"join", std::string(join)}, {"customers", std::string(customers)}}));
}

CoreError join_moved_error(std::string_view table, std::string_view join, std::string_view customers) {
  return refusal(
      join_refusal_text("the join “{}” no longer joins it to its customers", table, join, customers),
      said("messages.joinMoved",
           {{"table", std::string(table)}, {"join", std::string(join)}, {"customers", std::string(customers)}}));
}

std::optional<std::pair<Side, Side>> relationship_sides_from(const Relationship& relationship, std::string_view table) {
  if (relationship.from.table == table) return std::pair{relationship.from, relationship.to};
  if (relationship.to.table == table) return std::pair{relationship.to, relationship.from};
  return std::nullopt;
}

velk::Expected<JoinedFields, CoreError> check_message_join(const Connection& db, const MessageTable& setup) {
  const std::string table = message_table_name(db, setup.table);
  const std::string customers = message_table_name(db, setup.customers);
  auto relationship = find_relationship(db, setup.relationship);
  if (!relationship) return std::unexpected(join_gone_error(table, setup.relationship, customers));
  auto sides = relationship_sides_from(*relationship, setup.customers);
  if (!sides || sides->second.table != setup.table) {
    return std::unexpected(join_moved_error(table, setup.relationship, customers));
  }
  return JoinedFields{sides->first.fields, sides->second.fields};
}

velk::Expected<void, CoreError> check_message_table(const Connection& db, const MessageTable& setup) {
  auto def = load_table_def(db, setup.table);
  if (!def) return std::unexpected(def.error());
  const std::string customers = message_table_name(db, setup.customers);
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    const std::string& field = part_of(setup.fields, i);
    if (field_by_ident(*def, field)) continue;
    return std::unexpected(
        field_gone_error(def->display_name, part_field_name(db, setup.table, message_part_names[i], field), customers));
  }
  if (auto joined = check_message_join(db, setup); !joined) return std::unexpected(joined.error());
  return {};
}

velk::Expected<void, CoreError> check_address_sources(const Connection& db, const TableDef& customers,
                                                      const std::vector<AddressSource>& sources,
                                                      const std::optional<std::string>& label) {
  if (sources.empty()) {
    return std::unexpected(
        refusal("Choose at least one place where the e-mail addresses are.", said("messages.noAddresses")));
  }
  for (const AddressSource& source : sources) {
    if (const auto* field = std::get_if<address_source::Field>(&source)) {
      if (!field_by_ident(customers, field->field))
        return std::unexpected(no_such_field(field->field, customers.display_name));
      continue;
    }
    const auto& related = std::get<address_source::Related>(source);
    auto relationship = find_relationship(db, related.relationship);
    if (!relationship) return std::unexpected(relationship.error());
    auto sides = relationship_sides_from(*relationship, customers.ident);
    if (!sides) {
      return std::unexpected(
          refusal(fmt::format("The join “{}” does not reach “{}”. Set up e-mail messages again from Schema.",
                              related.relationship, customers.display_name),
                  said("messages.joinElsewhere", {{"join", related.relationship}, {"table", customers.display_name}})));
    }
    auto far = load_table_def(db, sides->second.table);
    if (!far) return std::unexpected(far.error());
    if (!field_by_ident(*far, related.field)) return std::unexpected(no_such_field(related.field, far->display_name));
  }
  if (label && !field_by_ident(customers, *label))
    return std::unexpected(no_such_field(*label, customers.display_name));
  return {};
}

velk::Expected<void, CoreError> check_key_unique(const Connection& db, const TableDef& customers,
                                                 const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    if (key == "_id") return {};
  }
  if (keys.empty()) return {};
  std::vector<std::string> quoted;
  for (const std::string& key : keys) quoted.push_back(quote_ident(key));
  const std::string columns = fmt::format("{}", fmt::join(quoted, ", "));
  const std::string conditions = fmt::format("{}", fmt::join(not_blank_conditions(keys), " AND "));
  const std::string names = fmt::format("{}", fmt::join(display_names_of(keys, customers.fields), ", "));
  auto stmt = db.prepare(fmt::format(
      "SELECT count(*), {0} FROM {1} WHERE {2} GROUP BY {0} HAVING count(*) > 1\n             ORDER BY count(*) DESC LIMIT 1",
      columns, quote_ident(customers.ident), conditions));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return {};
  const std::string count = std::to_string(stmt->column_int64(0));
  std::string value;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    value += (i == 0 ? "" : " ") + key_value_text(*stmt, static_cast<int>(i + 1));
  }
  return std::unexpected(refusal(
      fmt::format("{} can't join messages to their records: {} records share “{}”. Choose a field no two records "
                  "share, or the record number.",
                  names, count, value),
      said("messages.keyRepeats", {{"field", names}, {"count", count}, {"value", value}})));
}

velk::Expected<std::vector<MessageTable>, CoreError> live_message_setups(const Connection& db) {
  auto all = read_message_definitions(db);
  if (!all) return std::unexpected(all.error());
  std::vector<MessageTable> live;
  for (const StoredMessageTable& stored : *all) {
    auto table = table_exists(db, stored.table);
    if (!table) return std::unexpected(table.error());
    auto customers = table_exists(db, stored.customers);
    if (!customers) return std::unexpected(customers.error());
    if (*table && *customers) live.push_back(stored.description());
  }
  return live;
}

velk::Expected<std::optional<MessageTable>, CoreError> message_setup_of(const Connection& db, std::string_view table) {
  auto stored = read_message_definition(db, table);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::optional<MessageTable>();
  auto customers = table_exists(db, (*stored)->customers);
  if (!customers) return std::unexpected(customers.error());
  if (!*customers) return std::optional<MessageTable>();
  return std::optional<MessageTable>((*stored)->description());
}

velk::Expected<std::optional<MessageTable>, CoreError> setup_for_customers(const Connection& db,
                                                                           std::string_view customers) {
  auto live = live_message_setups(db);
  if (!live) return std::unexpected(live.error());
  for (MessageTable& setup : *live) {
    if (setup.customers == customers) return std::optional<MessageTable>(std::move(setup));
  }
  return std::optional<MessageTable>();
}

velk::Expected<std::optional<JoinedFields>, CoreError> joined_fields_of(const Connection& db, std::string_view table) {
  auto stored = read_message_definition(db, table);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::optional<JoinedFields>();
  return (*stored)->joined;
}

}  // namespace velk::core::mail
