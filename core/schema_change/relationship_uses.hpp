// What still uses a relationship: summary fields counting across it, list reports reading
// through it, forms with a panel or a field on it and message tables filing through it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/design_store/stored_design.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {

struct SummaryOver {
  std::string table;  // idents
  std::string field;
};

struct FormUse {
  StoredDesign<Form> form;
  bool panel = false;  // a related panel on it, not only fields shown through it
};

struct RelationshipUses {
  std::vector<SummaryOver> summaries;
  std::vector<StoredDesign<Report>> reports;
  std::vector<FormUse> forms;
  std::vector<std::string> message_tables;  // the customer tables' display names, in set-up order
  bool empty() const { return summaries.empty() && reports.empty() && forms.empty() && message_tables.empty(); }
};

// The summary fields of every table whose formula summarises over the relationship, tables in
// listing order and fields in definition order.
velk::Expected<std::vector<SummaryOver>, CoreError> summaries_over_relationship(const Connection& db,
                                                                                std::string_view name);

// The display names of the customer tables (their idents when a definition does not load) whose
// message set-up joins through the relationship or reads an address through it, in set-up order.
velk::Expected<std::vector<std::string>, CoreError> message_tables_using_relationship(const Connection& db,
                                                                                      std::string_view name);

// Every use of the relationship of that exact name, each kind in full: summaries, then reports in
// list order, then forms by table in listing order and by name, then message tables. Reads only.
velk::Expected<RelationshipUses, CoreError> relationship_uses(const Connection& db, std::string_view name);

// The refusal "join.inUse" listing the uses in the order collected.
velk::Expected<CoreError, CoreError> in_use_refusal(const Connection& db, std::string_view name,
                                                    const RelationshipUses& uses);

// Whether an item is a panel on the relationship or a field shown through it.
bool item_on_relationship(const Item& item, std::string_view name);

}  // namespace velk::core::schema_change
