// FieldUsage: everything in the database that reads one field, by kind of design.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velk::core {

// A worked-out field of another table that reads the field across a relationship.
struct SummaryUse {
  std::string table;  // shown names
  std::string field;
  bool operator==(const SummaryUse&) const = default;
};

// A test step (only-if, run-macro-if) that reads the field.
struct TestUse {
  std::optional<std::string> form;  // the form whose button holds it; none in a saved macro
  std::string name;                 // the button's label or the macro's name
  bool operator==(const TestUse&) const = default;
};

// A message-table setup that files a part of each message into the field.
struct MessagesUse {
  std::string customers;  // shown name of the setup's customers table
  std::string part;       // "sent" ... "message_id", "address" or "label"
  bool operator==(const MessagesUse&) const = default;
};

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
  std::vector<std::string> grids;      // left out when empty
  std::vector<MessagesUse> messages;   // left out when empty
  bool operator==(const FieldUsage&) const = default;
};

}  // namespace velk::core
