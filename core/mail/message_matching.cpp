// The address index, the target records, the already-filed index and the key texts of filing;
// filing; every table and field name is quoted, every row filter is the engine's own SQL.
#include "core/mail/message_matching.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/db/sqlite/text_collation.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/message_checks.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/text/number_text.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

constexpr std::size_t ids_per_statement = 500;

std::string where_filter(std::string_view word, const std::optional<std::string>& filter) {
  return filter ? fmt::format(" {} ({})", word, *filter) : std::string();
}

// Reads (id, address text) rows into the index.
velk::Expected<void, CoreError> gather_addresses(const Connection& db, const std::string& sql, AddressIndex& index) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) return {};
    const std::int64_t id = stmt->column_int64(0);
    const ColumnType type = stmt->column_type(1);
    if (type != ColumnType::text && type != ColumnType::null) continue;
    const std::string text = type == ColumnType::null ? std::string() : lossy_utf8(stmt->column_text(1));
    for (std::string& address : addresses_in_text(text)) {
      std::vector<std::int64_t>& ids = index[std::move(address)];
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
  }
}

std::optional<std::string> related_statement(const Connection& db, const TableDef& customers,
                                             const address_source::Related& source,
                                             const std::optional<std::string>& customer_filter,
                                             const FarFilters& far_filters) {
  auto relationship = find_relationship(db, source.relationship);
  if (!relationship) return std::nullopt;
  auto sides = relationship_sides_from(*relationship, customers.ident);
  if (!sides) return std::nullopt;
  const auto& [near, far] = *sides;
  std::optional<std::string> far_filter;
  if (auto it = far_filters.find(relationship->name); it != far_filters.end()) far_filter = it->second;
  std::string pairs;
  for (std::size_t i = 0; i < near.fields.size(); ++i) {
    if (i > 0) pairs += " AND ";
    pairs += fmt::format("c.k{0} = e.k{0}", i);
  }
  const auto key_list = [](std::span<const std::string> columns) {
    return fmt::format("{}", fmt::join(aliased_columns(columns, 0), ", "));
  };
  const std::string indent(27, ' ');
  return fmt::format(
      "SELECT c.id, e.address FROM\n{}(SELECT {}, {} AS address FROM {}{}) e\n{}JOIN (SELECT \"_id\" AS id, {} FROM "
      "{}{}) c ON {}",
      indent, key_list(far.fields), quote_ident(source.field), quote_ident(far.table),
      where_filter("WHERE", far_filter), indent, key_list(near.fields), quote_ident(customers.ident),
      where_filter("WHERE", customer_filter), pairs.empty() ? "0" : pairs);
}

std::string quoted_list(std::span<const std::string> fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += quote_ident(fields[i]);
  }
  return out;
}

std::string trimmed_lower(std::string_view text) { return lower_text(trim_white_space(text)); }

// The diagnostic form of a value for labels: Kind(content).
std::string diagnostic_text(const Value& value) {
  auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  };
  switch (value.kind()) {
    case ValueKind::number: {
      std::string digits = shortest_number_text(value.as_number());
      if (digits.find('.') == std::string::npos && digits.find_first_of("0123456789") != std::string::npos) {
        digits += ".0";
      }
      return fmt::format("Number({})", digits);
    }
    case ValueKind::boolean: return fmt::format("Boolean({})", value.as_boolean() ? "true" : "false");
    case ValueKind::decimal: return fmt::format("Decimal({})", quoted(value.as_text()));
    case ValueKind::date: return fmt::format("Date({})", quoted(value.as_text()));
    case ValueKind::time: return fmt::format("Time({})", quoted(value.as_text()));
    case ValueKind::timestamp: return fmt::format("Timestamp({})", quoted(value.as_text()));
    default: return {};
  }
}

}  // namespace

velk::Expected<AddressIndex, CoreError> message_addresses(const Connection& db, const MessageTable& setup,
                                                          const std::optional<std::string>& customer_filter,
                                                          const FarFilters& far_filters) {
  auto customers = load_table_def(db, setup.customers);
  if (!customers) return std::unexpected(customers.error());
  AddressIndex index;
  for (const AddressSource& source : setup.addresses) {
    std::optional<std::string> sql;
    if (const auto* field = std::get_if<address_source::Field>(&source)) {
      if (!field_by_ident(*customers, field->field)) continue;
      sql = fmt::format("SELECT \"_id\", {} FROM {}{}", quote_ident(field->field), quote_ident(customers->ident),
                        where_filter("WHERE", customer_filter));
    } else {
      sql = related_statement(db, *customers, std::get<address_source::Related>(source), customer_filter, far_filters);
    }
    if (!sql) continue;
    if (auto done = gather_addresses(db, *sql, index); !done) return std::unexpected(done.error());
  }
  return index;
}

velk::Expected<std::map<std::int64_t, MatchedRecord>, CoreError> matched_records(
    const Connection& db, const MessageTable& setup, std::span<const std::string> key_fields,
    std::span<const std::int64_t> ids, const std::optional<std::string>& customer_filter,
    const std::set<std::string>& hidden) {
  auto customers = load_table_def(db, setup.customers);
  if (!customers) return std::unexpected(customers.error());
  std::map<std::int64_t, MatchedRecord> records;
  if (ids.empty()) return records;
  auto types = column_types(key_fields, customers->fields);
  if (!types) return std::unexpected(types.error());
  const bool label_shown = setup.label && field_by_ident(*customers, *setup.label) && !hidden.contains(*setup.label);
  const std::string label_column = label_shown ? quote_ident(*setup.label) : "NULL";
  bool keys_make_label = true;
  for (const std::string& key : key_fields) keys_make_label = keys_make_label && !hidden.contains(key);
  const std::string condition = where_filter("AND", customer_filter);
  for (std::size_t start = 0; start < ids.size(); start += ids_per_statement) {
    std::string id_list;
    for (std::size_t i = start; i < std::min(ids.size(), start + ids_per_statement); ++i) {
      if (i > start) id_list += ", ";
      id_list += std::to_string(ids[i]);
    }
    const std::string sql = fmt::format("SELECT \"_id\", {}, {} FROM {} WHERE \"_id\" IN ({}){}", label_column,
                                        key_fields.empty() ? std::string("NULL") : quoted_list(key_fields),
                                        quote_ident(customers->ident), id_list, condition);
    auto stmt = db.prepare(sql);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    while (true) {
      auto more = stmt->step();
      if (!more) return std::unexpected(CoreError(more.error()));
      if (!*more) break;
      const std::int64_t id = stmt->column_int64(0);
      auto values = row_values(*stmt, 2, *types);
      if (!values) return std::unexpected(values.error());
      MatchedRecord record{std::move(*values), {}};
      const std::string label_text =
          stmt->column_type(1) == ColumnType::text ? lossy_utf8(stmt->column_text(1)) : std::string();
      const std::string_view trimmed = trim_white_space(label_text);
      if (!trimmed.empty()) {
        record.label = std::string(trimmed);
      } else if (keys_make_label) {
        record.label = record_label_text(record.key_values, id);
      } else {
        record.label = fmt::format("#{}", id);
      }
      records[id] = std::move(record);
    }
  }
  return records;
}

std::string record_label_text(std::span<const Value> key_values, std::int64_t id) {
  std::string label;
  for (const Value& value : key_values) {
    std::string word;
    if (value.kind() == ValueKind::text) {
      word = std::string(trim_white_space(value.as_text()));
    } else if (value.kind() == ValueKind::integer) {
      word = std::to_string(value.as_integer());
    } else if (!value.is_null()) {
      word = diagnostic_text(value);
    }
    if (word.empty()) continue;
    if (!label.empty()) label += ' ';
    label += word;
  }
  return label.empty() ? fmt::format("#{}", id) : label;
}

velk::Expected<FiledIndex, CoreError> filed_messages_index(const Connection& db, const MessageTable& setup,
                                                           std::span<const std::string> message_key_fields) {
  if (auto checked = check_message_table(db, setup); !checked) return std::unexpected(checked.error());
  auto messages = load_table_def(db, setup.table);
  if (!messages) return std::unexpected(messages.error());
  auto types = column_types(message_key_fields, messages->fields);
  if (!types) return std::unexpected(types.error());
  const std::string sql = fmt::format(
      "SELECT {}, {}, {}, {}, {} FROM {}", quote_ident(setup.fields.message_id), quote_ident(setup.fields.sent),
      quote_ident(setup.fields.from), quote_ident(setup.fields.subject),
      message_key_fields.empty() ? std::string("NULL") : quoted_list(message_key_fields), quote_ident(setup.table));
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  FiledIndex index;
  while (true) {
    auto more = stmt->step();
    if (!more) return std::unexpected(CoreError(more.error()));
    if (!*more) break;
    auto values = row_values(*stmt, 4, *types);
    if (!values) return std::unexpected(values.error());
    index.note_filed(filed_key_text(*values), message_identity(column_text(*stmt, 0), column_text(*stmt, 1),
                                                               column_text(*stmt, 2), column_text(*stmt, 3)));
  }
  return index;
}

MessageIdentity message_identity(std::string_view message_id, std::string_view sent, std::string_view from,
                                 std::string_view subject) {
  MessageIdentity identity;
  std::string_view id = trim_white_space(message_id);
  while (!id.empty() && id.front() == '<') id.remove_prefix(1);
  while (!id.empty() && id.back() == '>') id.remove_suffix(1);
  id = trim_white_space(id);
  if (!id.empty()) identity.message_id = lower_text(id);
  identity.sent = std::string(trim_white_space(sent));
  // The sender by the first address the text names, so that a message filed when only one address
  // of a From that names several was kept is still the same message; a text without an address
  // (a name alone) as it stands.
  std::vector<std::string> senders = addresses_in_text(from);
  identity.from = senders.empty() ? trimmed_lower(from) : std::move(senders.front());
  identity.subject = std::string(trim_white_space(subject));
  return identity;
}

std::string filed_key_text(std::span<const Value> values) {
  // Each value as its kind's index, the length of its content and the content, so that no two
  // different lists can run together into one text.
  std::string text;
  for (const Value& value : values) {
    std::string content;
    switch (value.kind()) {
      case ValueKind::null: break;
      case ValueKind::integer: content = std::to_string(value.as_integer()); break;
      case ValueKind::number: content = fmt::format("{}", value.as_number()); break;
      case ValueKind::boolean: content = value.as_boolean() ? "1" : "0"; break;
      default: content = value.as_text(); break;
    }
    text += fmt::format("{}:{}:{};", static_cast<int>(value.kind()), content.size(), content);
  }
  return text;
}

bool FiledIndex::already_filed(const std::string& key, const MessageIdentity& identity) const {
  const Plain plain{key, identity.sent, identity.from, identity.subject};
  if (without_id_.contains(plain)) return true;
  if (!identity.message_id) return with_id_.contains(plain);
  auto it = by_id_.find({key, *identity.message_id});
  if (it == by_id_.end()) return false;
  for (const auto& [sent, subject] : it->second) {
    if (sent == identity.sent || subject == identity.subject) return true;
  }
  return false;
}

bool FiledIndex::note_filed(const std::string& key, const MessageIdentity& identity) {
  if (already_filed(key, identity)) return false;
  Plain plain{key, identity.sent, identity.from, identity.subject};
  if (!identity.message_id) {
    without_id_.insert(std::move(plain));
    return true;
  }
  with_id_.insert(std::move(plain));
  by_id_[{key, *identity.message_id}].emplace_back(identity.sent, identity.subject);
  return true;
}

std::string column_text(const Statement& row, int column) {
  if (column < 0 || column >= row.column_count()) return {};
  switch (row.column_type(column)) {
    case ColumnType::integer: return std::to_string(row.column_int64(column));
    case ColumnType::real: return shortest_number_text(row.column_double(column));
    case ColumnType::text: return lossy_utf8(row.column_text(column));
    default: return {};
  }
}

velk::Expected<bool, CoreError> record_in_reach(const Connection& db, std::string_view table, std::int64_t id,
                                                const std::optional<std::string>& row_filter) {
  const std::string sql =
      fmt::format("SELECT count(*) FROM {} WHERE \"_id\" = ?1{}", quote_ident(table), where_filter("AND", row_filter));
  auto count = db.first_int64(sql, id);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

bool all_values_blank(std::span<const Value> values) {
  for (const Value& value : values) {
    if (value.is_null()) continue;
    if (value.kind() == ValueKind::text && trim_white_space(value.as_text()).empty()) continue;
    return false;
  }
  return true;
}

}  // namespace velk::core::mail
