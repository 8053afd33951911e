// Completing listed set-ups, finding adoptable tables and the set-ups that use a field.
#include "core/mail/message_listing.hpp"

#include <set>

#include "core/mail/message_checks.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/mail/message_files.hpp"
#include "core/mail/records/message_part_fields.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/relate/relationship_listing.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::mail {

velk::Expected<std::vector<std::string>, CoreError> missing_message_parts(const Connection& db,
                                                                          const MessageTable& setup) {
  auto def = load_table_def(db, setup.table);
  if (!def) return std::unexpected(def.error());
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    const std::string& field = part_of(setup.fields, i);
    if (!field_by_ident(*def, field)) missing.push_back(part_field_name(db, setup.table, message_part_names[i], field));
  }
  if (!check_message_join(db, setup)) missing.push_back(setup.relationship);
  return missing;
}

velk::Expected<MessageTable, CoreError> complete_message_table(const Connection& db, MessageTable setup) {
  auto missing = missing_message_parts(db, setup);
  if (!missing) return std::unexpected(missing.error());
  setup.missing = std::move(*missing);
  auto kept = kept_originals_of(db, setup.table);
  if (!kept) return std::unexpected(kept.error());
  setup.kept_originals = *kept;
  return setup;
}

velk::Expected<std::vector<Adoptable>, CoreError> adoptable_message_tables(const Connection& db) {
  auto live = live_message_setups(db);
  if (!live) return std::unexpected(live.error());
  auto relationships = read_relationships(db);
  if (!relationships) return std::unexpected(relationships.error());
  std::set<std::string> taken;
  for (const MessageTable& setup : *live) {
    taken.insert(setup.table);
    taken.insert(setup.customers);
  }
  std::vector<Adoptable> found;
  std::set<std::string> customers_seen;
  for (const Related& related : *relationships) {
    const Relationship& r = related.relationship;
    for (const auto& [customer, message] : {std::pair{&r.from, &r.to}, std::pair{&r.to, &r.from}}) {
      if (customer->table == message->table) continue;
      if (taken.contains(customer->table) || taken.contains(message->table)) continue;
      if (message->fields.size() != 1 || message->fields[0] == "_id") continue;
      if (customers_seen.contains(customer->table)) continue;
      auto def = load_table_def(db, message->table);
      if (!def) continue;
      std::vector<FieldDef> others = other_stored_fields(def->fields, message->fields[0]);
      if (others.size() != 8) continue;
      std::string sent;
      std::vector<std::string> texts;
      bool fits = true;
      for (const FieldDef& f : others) {
        const FieldKind kind = field_kind(f.field_type);
        if (kind == FieldKind::timestamp && sent.empty()) {
          sent = f.ident;
        } else if (kind == FieldKind::text || kind == FieldKind::memo) {
          texts.push_back(f.ident);
        } else {
          fits = false;
        }
      }
      if (!fits || sent.empty() || texts.size() != 7) continue;
      customers_seen.insert(customer->table);
      found.push_back(
          Adoptable{customer->table, message->table, r.name,
                    MessageFields{sent, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6]}});
    }
  }
  return found;
}

velk::Expected<std::vector<MessagesUse>, CoreError> message_field_usage(const Connection& db, std::string_view table,
                                                                        std::string_view field) {
  auto live = live_message_setups(db);
  if (!live) return std::unexpected(live.error());
  std::vector<MessagesUse> uses;
  for (const MessageTable& setup : *live) {
    const std::string customers = message_table_name(db, setup.customers);
    if (setup.table == table) {
      for (std::size_t i = 0; i < message_part_names.size(); ++i) {
        if (part_of(setup.fields, i) == field) uses.push_back({customers, std::string(message_part_names[i])});
      }
    }
    for (const AddressSource& source : setup.addresses) {
      if (const auto* own = std::get_if<address_source::Field>(&source)) {
        if (setup.customers == table && own->field == field) uses.push_back({customers, "address"});
        continue;
      }
      const auto& related = std::get<address_source::Related>(source);
      if (related.field != field) continue;
      auto relationship = find_relationship(db, related.relationship);
      if (!relationship) continue;
      auto sides = relationship_sides_from(*relationship, setup.customers);
      if (sides && sides->second.table == table) uses.push_back({customers, "address"});
    }
    if (setup.customers == table && setup.label == field) uses.push_back({customers, "label"});
  }
  return uses;
}

}  // namespace velk::core::mail
