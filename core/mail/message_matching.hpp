// Matching messages to customer records: the address index of a set-up, the key values and labels
// of the records found, and what is already filed on which record. Everything here only reads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::mail {

// Normalised address to the customer record ids it was found on, each id once, in order met.
using AddressIndex = std::unordered_map<std::string, std::vector<std::int64_t>>;

// A relationship's name to the row filter of its far table (none: every record).
using FarFilters = std::map<std::string, std::optional<std::string>>;

struct MatchedRecord {
  std::vector<Value> key_values;
  std::string label;
};

struct MessageIdentity {
  std::string sent;
  std::string from;
  std::string subject;
  std::optional<std::string> message_id;
};

// What is already filed, keyed by the key text of the customer record it is on.
class FiledIndex {
 public:
  bool already_filed(const std::string& key, const MessageIdentity& identity) const;
  // Notes the message unless it is there already; answers whether it was new.
  bool note_filed(const std::string& key, const MessageIdentity& identity);

 private:
  using Plain = std::tuple<std::string, std::string, std::string, std::string>;  // key, sent, from, subject
  std::set<Plain> without_id_;
  std::set<Plain> with_id_;
  std::map<std::pair<std::string, std::string>, std::vector<std::pair<std::string, std::string>>> by_id_;
};

// Row filters are engine-built SQL conditions (the caller's sight), never request text; each goes
// into the statement inside parentheses.
velk::Expected<AddressIndex, CoreError> message_addresses(const Connection& db, const MessageTable& setup,
                                                          const std::optional<std::string>& customer_filter,
                                                          const FarFilters& far_filters);

velk::Expected<std::map<std::int64_t, MatchedRecord>, CoreError> matched_records(
    const Connection& db, const MessageTable& setup, std::span<const std::string> key_fields,
    std::span<const std::int64_t> ids, const std::optional<std::string>& customer_filter,
    const std::set<std::string>& hidden);

std::string record_label_text(std::span<const Value> key_values, std::int64_t id);

velk::Expected<FiledIndex, CoreError> filed_messages_index(const Connection& db, const MessageTable& setup,
                                                           std::span<const std::string> message_key_fields);

MessageIdentity message_identity(std::string_view message_id, std::string_view sent, std::string_view from,
                                 std::string_view subject);

// Equal texts exactly when the lists have the same kinds and contents position by position.
std::string filed_key_text(std::span<const Value> values);

// A column as text: integers in decimal, reals in their shortest form, text with invalid UTF-8
// made U+FFFD; NULL, bytes and a missing column give the empty text.
std::string column_text(const Statement& row, int column);

velk::Expected<bool, CoreError> record_in_reach(const Connection& db, std::string_view table, std::int64_t id,
                                                const std::optional<std::string>& row_filter);

// Null, or text that is empty once trimmed; any other kind counts as filled.
bool all_values_blank(std::span<const Value> values);

}  // namespace velk::core::mail
