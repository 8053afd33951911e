// Reading and saving the stored definitions of message tables, with their remembered part names.
#include "core/mail/message_definitions.hpp"

#include "core/db/system_tables/lazy_tables.hpp"
#include "core/mail/message_checks.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::mail {
namespace {

constexpr std::string_view create_messages_table = db::lazy_tables::messages;

}  // namespace

velk::Expected<std::optional<StoredMessageTable>, CoreError> read_message_definition(const Connection& db,
                                                                                     std::string_view table) {
  auto present = meta_table_exists(db, "_sys_messages");
  if (!present) return std::unexpected(present.error());
  if (!*present) return std::optional<StoredMessageTable>();
  auto text = db.first_text("SELECT definition FROM _sys_messages WHERE table_ident = ?1", table);
  if (!text) return std::unexpected(CoreError(text.error()));
  if (!*text) return std::optional<StoredMessageTable>();
  auto read = read_stored_message_table(**text);
  if (!read) return std::optional<StoredMessageTable>();
  return std::optional<StoredMessageTable>(std::move(*read));
}

velk::Expected<std::vector<StoredMessageTable>, CoreError> read_message_definitions(const Connection& db) {
  std::vector<StoredMessageTable> out;
  auto present = meta_table_exists(db, "_sys_messages");
  if (!present) return std::unexpected(present.error());
  if (!*present) return out;
  auto stmt = db.prepare("SELECT definition FROM _sys_messages ORDER BY created_at, table_ident");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<std::string> texts;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    texts.push_back(stmt->column_text(0));
  }
  for (const std::string& text : texts) {
    if (auto read = read_stored_message_table(text)) out.push_back(std::move(*read));
  }
  return out;
}

velk::Expected<void, CoreError> save_message_definition(const Connection& db, const MessageTable& table) {
  if (auto made = db.exec(create_messages_table); !made) return std::unexpected(CoreError(made.error()));
  auto current = read_message_definition(db, table.table);
  if (!current) return std::unexpected(current.error());
  std::map<std::string, std::string> names;
  std::optional<JoinedFields> joined;
  if (*current) {
    names = (*current)->names;
    joined = (*current)->joined;
  }
  if (auto def = load_table_def(db, table.table)) {
    for (std::size_t i = 0; i < message_part_names.size(); ++i) {
      if (const FieldDef* field = field_by_ident(*def, part_of(table.fields, i))) {
        names[std::string(message_part_names[i])] = field->display_name;
      }
    }
  }
  if (auto checked = check_message_join(db, table)) joined = std::move(*checked);
  StoredMessageTable stored = stored_message_table(table, std::move(names), std::move(joined));
  const std::string text = json::to_text(stored);
  auto done = db.run(
      "INSERT INTO _sys_messages (table_ident, customers, definition) VALUES (?1, ?2, ?3)\n"
      "ON CONFLICT (table_ident) DO UPDATE SET definition = excluded.definition,\n"
      "customers = excluded.customers, updated_at = datetime('now')",
      table.table, table.customers, text);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

std::optional<std::string> remembered_part_name(const Connection& db, std::string_view table, std::string_view part) {
  auto def = read_message_definition(db, table);
  if (!def || !*def) return std::nullopt;
  auto found = (*def)->names.find(std::string(part));
  if (found == (*def)->names.end()) return std::nullopt;
  return found->second;
}

std::string part_field_name(const Connection& db, std::string_view table, std::string_view part,
                            std::string_view field) {
  if (auto def = load_table_def(db, table)) {
    if (const FieldDef* f = field_by_ident(*def, field)) return f->display_name;
  }
  if (auto remembered = remembered_part_name(db, table, part)) return *remembered;
  return std::string(field);
}

velk::Expected<void, CoreError> refresh_part_names(const Connection& db) {
  auto all = read_message_definitions(db);
  if (!all) return std::unexpected(all.error());
  for (const StoredMessageTable& stored : *all) {
    auto def = load_table_def(db, stored.table);
    if (!def) continue;
    bool stale = false;
    for (std::size_t i = 0; i < message_part_names.size() && !stale; ++i) {
      const FieldDef* field = field_by_ident(*def, part_of(stored.fields, i));
      if (!field) continue;
      auto remembered = stored.names.find(std::string(message_part_names[i]));
      stale = remembered == stored.names.end() || remembered->second != field->display_name;
    }
    if (!stale) continue;
    if (auto saved = save_message_definition(db, stored.description()); !saved) return saved;
  }
  return {};
}

}  // namespace velk::core::mail
