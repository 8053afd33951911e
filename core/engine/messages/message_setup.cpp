// set_up_messages: making, adopting or mending a message table with its join, grants, apps and panel.
#include "core/engine/messages/message_setup.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/access/message_follow.hpp"
#include "core/design/forms_of_table.hpp"
#include "core/design_store/apps.hpp"
#include "core/design_store/store_form.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/commits/new_table_checks.hpp"
#include "core/mail/message_checks.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/mail/message_files.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/protocol_debug_text.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema_change/add_table.hpp"
#include "core/schema_change/remove_relationship.hpp"
#include "core/schema_change/store_relationship.hpp"
#include "core/schema/names/name_checks.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"
#include "core/expected.hpp"

namespace velk::core::engine {
namespace {

CommandError invalid_said(std::string text, Said s) {
  return CommandError::invalid(std::move(text)).with_said(std::move(s));
}

// The default type of each part, in part order.
FieldType part_type(std::size_t part) {
  if (part == 0) return field_type::Timestamp{};
  if (part == 5 || part == 6) return field_type::Memo{};
  return field_type::Text{};
}

bool kind_fits(const FieldType& have, const FieldType& want) {
  const FieldKind h = field_kind(have), w = field_kind(want);
  const auto texty = [](FieldKind k) { return k == FieldKind::text || k == FieldKind::memo; };
  if (texty(h) && texty(w)) return true;
  if (h != w) return false;
  return h != FieldKind::decimal || have == want;
}

CommandError wrong_kind(std::string_view table, std::string_view field) {
  return invalid_said(fmt::format("“{}” can't keep e-mail messages: “{}” is not the right kind of field. Set up e-mail "
                                  "messages again from Schema.",
                                  table, field),
                      said("messages.wrongKind", {{"field", std::string(field)}, {"table", std::string(table)}}));
}

CommandError join_taken(std::string_view join) {
  return CommandError::conflict(fmt::format("There is already a join called “{}”. Choose another name.", join))
      .with_said(said("messages.joinTaken", {{"join", std::string(join)}}));
}

bool relationship_named(const Connection& db, std::string_view name) { return find_relationship(db, name).has_value(); }

// Every app that shows the customer table and not yet the message table, with room for one more,
// gets the message table right after the customer table.
velk::Expected<void, CoreError> place_in_apps(Engine& engine, const MessageTable& definition) {
  const Connection& db = engine.database.connection;
  auto apps = all_apps(db);
  if (!apps) return std::unexpected(apps.error());
  for (App app : *apps) {
    auto customers = std::find(app.tables.begin(), app.tables.end(), definition.customers);
    if (customers == app.tables.end()) continue;
    if (std::find(app.tables.begin(), app.tables.end(), definition.table) != app.tables.end()) continue;
    if (app.tables.size() >= most_app_tables) continue;
    app.tables.insert(customers + 1, definition.table);
    if (auto saved = save_app(db, app, app.name, engine.schema_settings); !saved) return std::unexpected(saved.error());
  }
  return {};
}

velk::Expected<void, CommandError> install_message_table(Engine& engine, const MessageTable& definition,
                                                         const std::string& key, const std::string& first_field,
                                                         const std::optional<std::string>& form) {
  const Connection& db = engine.database.connection;
  Relationship join{definition.relationship, Side{definition.customers, {key}}, Side{definition.table, {first_field}}};
  if (auto stored = store_relationship(db, engine.schema_settings, join); !stored) return failed(stored.error());
  if (auto views = rebuild_all_views(db, engine.schema_settings.compile); !views) return failed(views.error());
  if (auto saved = save_message_definition(db, definition); !saved) return failed(saved.error());
  if (auto given = give_message_table_permissions(engine, definition); !given) return given;
  if (auto placed = place_in_apps(engine, definition); !placed) return failed(placed.error());
  if (form && !trim_white_space(*form).empty()) return put_messages_on_form(engine, definition, *form);
  return {};
}

velk::Expected<void, CommandError> set_up_new_table(Engine& engine, const MessageSetup& setup,
                                                    const TableDef& customers) {
  const Connection& db = engine.database.connection;
  FieldType key_type = field_type::Integer{};
  if (setup.key != "_id") {
    const FieldDef* key = field_by_ident(customers, setup.key);
    if (!key) return std::unexpected(no_such_field_answer(setup.key, customers.display_name));
    key_type = key->field_type;
  }
  if (auto unique = check_key_unique(db, customers, {setup.key}); !unique) return failed(unique.error());
  const std::string join_name(trim_white_space(setup.join_name));
  if (join_name.empty()) return std::unexpected(invalid_said("A join needs a name.", said("messages.joinNeedsName")));
  if (relationship_named(db, join_name)) return std::unexpected(join_taken(join_name));
  const MessageFieldNames& n = setup.names;
  const std::string* part_names[] = {&n.sent,    &n.from, &n.to,          &n.cc,
                                     &n.subject, &n.text, &n.attachments, &n.message_id};
  std::vector<NewField> fields{new_message_field(n.key, key_type)};
  for (std::size_t i = 0; i < message_part_names.size(); ++i)
    fields.push_back(new_message_field(*part_names[i], part_type(i)));
  auto table = validate_new_table(engine, setup.name, fields);
  if (!table) return std::unexpected(table.error());
  if (auto made = add_table(engine.database, *table, engine.schema_settings); !made) return failed(made.error());
  MessageTable definition;
  definition.table = table->ident;
  definition.customers = customers.ident;
  definition.relationship = join_name;
  for (std::size_t i = 0; i < message_part_names.size(); ++i)
    part_of(definition.fields, i) = table->fields[i + 1].ident;
  definition.addresses = setup.addresses;
  definition.label = setup.label;
  definition.keeps_originals = setup.keeps_originals;
  // The command's savepoint takes back the table and the join when installing fails.
  return install_message_table(engine, definition, setup.key, table->fields[0].ident, setup.form);
}

velk::Expected<void, CommandError> adopt_table(Engine& engine, const MessageSetup& setup, const TableDef& customers) {
  const Connection& db = engine.database.connection;
  const Adopted& adopt = *setup.adopt;
  const std::string name = table_display_name(engine, adopt.table);
  auto table = load_table_def(db, adopt.table);
  if (!table) return failed(table.error());
  auto already = message_setup_of(db, adopt.table);
  if (!already) return failed(already.error());
  if (adopt.table == customers.ident || *already) {
    return std::unexpected(invalid_said(fmt::format("“{}” keeps e-mail messages already.", name),
                                        said("messages.adoptedAlready", {{"table", name}})));
  }
  std::vector<const FieldDef*> parts;
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    const std::string& ident = part_of(adopt.fields, i);
    const FieldDef* field = field_by_ident(*table, ident);
    if (!field) {
      return std::unexpected(CommandError::not_found(fmt::format("no field '{}' in '{}'", ident, name))
                                 .with_said(said("schema.noSuchField", {{"field", ident}, {"table", name}})));
    }
    const FieldKind kind = field_kind(field->field_type);
    const bool fits = i == 0 ? kind == FieldKind::timestamp : kind == FieldKind::text || kind == FieldKind::memo;
    if (!fits) return std::unexpected(wrong_kind(name, field->display_name));
    parts.push_back(field);
  }
  MessageTable definition;
  definition.table = adopt.table;
  definition.customers = customers.ident;
  definition.relationship = std::string(trim_white_space(setup.join_name));
  definition.fields = adopt.fields;
  definition.addresses = setup.addresses;
  definition.label = setup.label;
  definition.keeps_originals = setup.keeps_originals;
  auto joined = check_message_join(db, definition);
  if (!joined) return failed(joined.error());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool twice = contains_name(std::span<const FieldDef* const>(parts.data(), i), parts[i]->ident,
                                     [](const FieldDef* f) -> const std::string& { return f->ident; });
    const bool joins = std::find(joined->message_side.begin(), joined->message_side.end(), parts[i]->ident) !=
                       joined->message_side.end();
    if (twice || joins) {
      return std::unexpected(
          invalid_said(fmt::format("“{}” can't keep e-mail messages so: “{}” would hold two things at once.", name,
                                   parts[i]->display_name),
                       said("messages.adoptSameField", {{"field", parts[i]->display_name}, {"table", name}})));
    }
  }
  if (auto unique = check_key_unique(db, customers, joined->customers_side); !unique) return failed(unique.error());
  if (auto saved = save_message_definition(db, definition); !saved) return failed(saved.error());
  if (auto given = give_message_table_permissions(engine, definition); !given) return given;
  if (setup.form && !trim_white_space(*setup.form).empty())
    return put_messages_on_form(engine, definition, *setup.form);
  return {};
}

velk::Expected<void, CommandError> change_setup(Engine& engine, const Caller& caller, const MessageSetup& setup,
                                                MessageTable s) {
  const Connection& db = engine.database.connection;
  const bool kept_before = s.keeps_originals;
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    auto def = load_table_def(db, s.table);
    if (!def) return failed(def.error());
    std::string& field = part_of(s.fields, i);
    if (field_by_ident(*def, field)) continue;
    const MessageFieldNames& n = setup.names;
    const std::string* asked[] = {&n.sent, &n.from, &n.to, &n.cc, &n.subject, &n.text, &n.attachments, &n.message_id};
    const std::string name = remembered_part_name(db, s.table, message_part_names[i]).value_or(*asked[i]);
    auto ensured = ensure_message_field(engine, caller, s.table, name, part_type(i));
    if (!ensured) return std::unexpected(ensured.error());
    field = *ensured;
  }
  if (!check_message_join(db, s)) {
    auto stored = joined_fields_of(db, s.table);
    if (!stored) return failed(stored.error());
    std::vector<std::string> customer_side = *stored ? (*stored)->customers_side : std::vector<std::string>{setup.key};
    auto def = load_table_def(db, s.table);
    if (!def) return failed(def.error());
    std::vector<std::string> message_side;
    const bool kept = *stored && std::all_of((*stored)->message_side.begin(), (*stored)->message_side.end(),
                                             [&](const std::string& f) { return field_by_ident(*def, f) != nullptr; });
    if (kept) {
      message_side = (*stored)->message_side;
    } else {
      auto customers = load_table_def(db, s.customers);
      if (!customers) return failed(customers.error());
      for (std::size_t i = 0; i < customer_side.size(); ++i) {
        FieldType type = field_type::Text{};
        if (customer_side[i] == "_id") {
          type = field_type::Integer{};
        } else if (const FieldDef* f = field_by_ident(*customers, customer_side[i])) {
          type = f->field_type;
        }
        const std::string name = i == 0 ? setup.names.key : fmt::format("{} {}", setup.names.key, i + 1);
        auto ensured = ensure_message_field(engine, caller, s.table, name, type);
        if (!ensured) return std::unexpected(ensured.error());
        message_side.push_back(*ensured);
      }
    }
    std::string join_name(trim_white_space(setup.join_name));
    if (join_name.empty()) join_name = s.relationship;
    if (auto existing = find_relationship(db, join_name)) {
      auto sides = relationship_sides_from(*existing, s.customers);
      if (!sides || sides->second.table != s.table) return std::unexpected(join_taken(join_name));
      if (auto removed = remove_relationship(db, engine.schema_settings, join_name, true); !removed) {
        return failed(removed.error());
      }
    }
    Relationship join{join_name, Side{s.customers, customer_side}, Side{s.table, message_side}};
    if (auto stored_join = store_relationship(db, engine.schema_settings, join); !stored_join) {
      return failed(stored_join.error());
    }
    if (auto views = rebuild_all_views(db, engine.schema_settings.compile); !views) return failed(views.error());
    s.relationship = join_name;
  }
  s.addresses = setup.addresses;
  s.label = setup.label;
  s.keeps_originals = setup.keeps_originals;
  s.missing.clear();
  s.kept_originals.reset();
  if (auto saved = save_message_definition(db, s); !saved) return failed(saved.error());
  if (kept_before && !s.keeps_originals) {
    if (auto deleted = delete_kept_originals(db, s.table); !deleted) return failed(deleted.error());
  }
  return {};
}

}  // namespace

NewField new_message_field(std::string name, FieldType type) {
  NewField field;
  field.display_name = std::move(name);
  field.field_type = std::move(type);
  return field;
}

velk::Expected<MessageTable, CommandError> require_message_setup(Engine& engine, std::string_view table) {
  auto setup = message_setup_of(engine.database.connection, table);
  if (!setup) return failed(setup.error());
  if (*setup) return std::move(**setup);
  const std::string name = table_display_name(engine, table);
  return std::unexpected(invalid_said(fmt::format("“{}” does not keep e-mail messages.", name),
                                      said("messages.notMessages", {{"table", name}})));
}

velk::Expected<std::string, CommandError> ensure_message_field(Engine& engine, const Caller& caller,
                                                               std::string_view table, std::string_view name,
                                                               const FieldType& type) {
  auto def = load_table_def(engine.database.connection, table);
  if (!def) return failed(def.error());
  const std::string trimmed(trim_white_space(name));
  for (const FieldDef& field : def->fields) {
    if (names_differ(trimmed, field.display_name)) continue;
    if (kind_fits(field.field_type, type)) return field.ident;
    return std::unexpected(wrong_kind(def->display_name, field.display_name));
  }
  auto answer = engine.nested_command(
      caller, Command::make<kinds::add_field>(AddFieldArgs{std::string(table), new_message_field(trimmed, type)}));
  if (!answer) return std::unexpected(answer.error());
  const TableDef* made = answer->data_if<ResponseKind::table>();
  if (!made) return std::unexpected(CommandError::internal("adding a field answered " + debug_text(*answer)));
  for (const FieldDef& field : made->fields) {
    if (field.display_name == trimmed) return field.ident;
  }
  return std::unexpected(CommandError::internal("the field '" + trimmed + "' was made and is not there"));
}

velk::Expected<void, CommandError> give_message_table_permissions(Engine& engine, const MessageTable& definition) {
  const Connection& db = engine.database.connection;
  if (auto begun = db.exec("SAVEPOINT velk_message_grants"); !begun) return failed(CoreError(begun.error()));
  auto steps = [&]() -> velk::Expected<void, CoreError> {
    if (auto copied = copy_customer_permissions(db, definition.customers, definition.table); !copied) return copied;
    return align_message_permissions(db);
  }();
  if (!steps) {
    velk::ignore(db.exec("ROLLBACK TO velk_message_grants; RELEASE velk_message_grants"),
                 "already failing; SQLite rolls back the rest as the connection closes");
    return failed(steps.error());
  }
  if (auto done = db.exec("RELEASE velk_message_grants"); !done) return failed(CoreError(done.error()));
  return {};
}

velk::Expected<void, CommandError> put_messages_on_form(Engine& engine, const MessageTable& definition,
                                                        std::string_view form) {
  const Connection& db = engine.database.connection;
  auto forms = forms_of_table(db, definition.customers);
  if (!forms) return failed(forms.error());
  auto saved = std::find_if(forms->begin(), forms->end(), [&](const SavedForm& f) { return f.form.name == form; });
  if (saved == forms->end()) {
    return std::unexpected(invalid_said(fmt::format("There is no form “{}” any more. Choose another form.", form),
                                        said("messages.noForm", {{"form", std::string(form)}})));
  }
  Form changed = saved->form;
  constexpr unsigned most = 65535;
  unsigned y = 3;
  if (!changed.items.empty()) {
    unsigned bottom = 0;
    for (const Item& item : changed.items) {
      const Rect at = std::visit([](const auto& i) { return i.at; }, item);
      bottom = std::max(bottom, std::min<unsigned>(most, unsigned{at.y} + at.h));
    }
    y = std::min<unsigned>(most, bottom + 3);
  }
  const unsigned width = changed.width < 4 ? 0u : changed.width - 4u;
  item::Related panel;
  panel.relationship = definition.relationship;
  panel.columns = {definition.fields.sent, definition.fields.from, definition.fields.subject};
  panel.sort = SortKey{definition.fields.sent, true};
  panel.read_only = true;
  panel.at = Rect{2, static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(std::max(40u, width)), 30};
  changed.items.emplace_back(std::move(panel));
  if (auto stored = store_form_definition(db, definition.customers, changed, changed.name, engine.schema_settings);
      !stored) {
    return failed(stored.error());
  }
  return {};
}

velk::Expected<void, CommandError> set_up_message_table(Engine& engine, const Caller& caller,
                                                        const MessageSetup& setup) {
  const Connection& db = engine.database.connection;
  auto customers = load_table_def(db, setup.customers);
  if (!customers) return failed(customers.error());
  auto own = message_setup_of(db, setup.customers);
  if (!own) return failed(own.error());
  if (*own) {
    return std::unexpected(invalid_said(
        fmt::format("“{}” is a table of e-mail messages. It can't keep messages of its own.", customers->display_name),
        said("messages.ofMessages", {{"table", customers->display_name}})));
  }
  if (auto checked = check_address_sources(db, *customers, setup.addresses, setup.label); !checked) {
    return failed(checked.error());
  }
  auto existing = setup_for_customers(db, setup.customers);
  if (!existing) return failed(existing.error());
  if (*existing) return change_setup(engine, caller, setup, std::move(**existing));
  if (setup.adopt) return adopt_table(engine, setup, *customers);
  return set_up_new_table(engine, setup, *customers);
}

}  // namespace velk::core::engine
