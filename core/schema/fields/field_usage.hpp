// FieldUsage: everything in the database that reads one field, by kind of design.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"

namespace velk::core::schema {

// A worked-out field of another table that reads the field across a relationship.
struct SummaryUse {
  std::string table;  // shown names
  std::string field;
  bool operator==(const SummaryUse&) const = default;
};

constexpr auto describe(json::For<SummaryUse>) {
  return json::record("SummaryUse", json::member("table", &SummaryUse::table),
                      json::member("field", &SummaryUse::field));
}

// A test step (only-if, run-macro-if) that reads the field.
struct TestUse {
  std::optional<std::string> form;  // the form whose button holds it; none in a saved macro
  std::string name;                 // the button's label or the macro's name
  bool operator==(const TestUse&) const = default;
};

constexpr auto describe(json::For<TestUse>) {
  return json::record("TestUse", json::member("form", &TestUse::form, json::defaulted),
                      json::member("name", &TestUse::name));
}

// A message-table setup that files a part of each message into the field.
struct MessagesUse {
  std::string customers;  // shown name of the setup's customers table
  std::string part;       // "sent" ... "message_id", "address" or "label"
  bool operator==(const MessagesUse&) const = default;
};

constexpr auto describe(json::For<MessagesUse>) {
  return json::record("MessagesUse", json::member("customers", &MessagesUse::customers),
                      json::member("part", &MessagesUse::part));
}

// Names are the names people gave the designs; an empty list: nothing of that kind reads it.
struct FieldUsage {
  std::vector<std::string> relationships;
  std::vector<std::string> calculations;
  std::vector<std::string> checks;
  std::vector<std::vector<std::string>> unique_together;
  std::vector<std::string> saved_finds;
  std::vector<std::string> forms;
  std::vector<std::string> reports;
  std::vector<std::string> worksheets;
  std::vector<std::string> highlights;
  std::vector<std::string> roles;
  std::vector<SummaryUse> summaries;
  std::vector<std::string> macros;
  std::vector<TestUse> tests;
  std::vector<std::string> grids;     // left out when empty
  std::vector<MessagesUse> messages;  // left out when empty
  bool operator==(const FieldUsage&) const = default;
};

// Only relationships, saved_finds, forms and reports are required; grids and messages are left
// out when empty.
constexpr auto describe(json::For<FieldUsage>) {
  using json::defaulted;
  using json::member;
  using U = FieldUsage;
  return json::record(
      "FieldUsage", member("relationships", &U::relationships), member("calculations", &U::calculations, defaulted),
      member("checks", &U::checks, defaulted), member("unique_together", &U::unique_together, defaulted),
      member("saved_finds", &U::saved_finds), member("forms", &U::forms), member("reports", &U::reports),
      member("worksheets", &U::worksheets, defaulted), member("highlights", &U::highlights, defaulted),
      member("roles", &U::roles, defaulted), member("summaries", &U::summaries, defaulted),
      member("macros", &U::macros, defaulted), member("tests", &U::tests, defaulted),
      member("grids", &U::grids, json::omit_default), member("messages", &U::messages, json::omit_default));
}

}  // namespace velk::core::schema
