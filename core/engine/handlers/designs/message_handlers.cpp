// Listing message tables and setting them up.
#include "core/engine/handlers/designs/message_handlers.hpp"

#include "core/access/table_rights.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/messages/message_setup.hpp"
#include "core/mail/message_checks.hpp"
#include "core/mail/message_files.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/mail/message_listing.hpp"
#include "core/mail/message_matching.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

CommandError plain_refusal(std::string text, std::string_view key) {
  return CommandError::invalid(std::move(text)).with_said(said(key));
}

// The original shows every part of the message, so a role that hides any part cannot open it.
bool hides_a_part(const Sight& sight, const MessageFields& fields) {
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    if (sight.hidden.contains(part_of(fields, i))) return true;
  }
  return false;
}

// The originals are counted as the caller could open them: none where the role hides a part of
// the message (their sizes would tell the hidden parts' lengths), else those of the messages in sight.
velk::Expected<void, CommandError> originals_in_sight(Engine& engine, const Caller& caller, MessageTable& setup) {
  if (!setup.kept_originals) return {};
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, setup.table);
  if (!sight) return std::unexpected(sight.error());
  if (hides_a_part(*sight, setup.fields)) {
    setup.kept_originals.reset();
    return {};
  }
  if (!sight->row_filter) return {};
  auto kept = kept_originals_of(engine.database.connection, setup.table, sight->row_filter);
  if (!kept) return failed(kept.error());
  setup.kept_originals = *kept;
  return {};
}

}  // namespace

CommandError no_original_error() {
  return plain_refusal("The original of this message is not kept.", "messages.noOriginal");
}

velk::Expected<Original, CommandError> open_message_original(Engine& engine, const Caller& caller,
                                                             std::string_view table, std::int64_t id) {
  const Connection& db = engine.database.connection;
  auto setup = require_message_setup(engine, table);
  if (!setup) return std::unexpected(setup.error());
  Sight sight;
  if (!caller.full_rights) {
    auto own = user_sight(db, caller.user_id, table, sight_readers(db));
    if (!own) return failed(own.error());
    sight = std::move(*own);
  }
  if (hides_a_part(sight, setup->fields)) {
    return std::unexpected(
        plain_refusal("Your role does not show every part of this message, so its original can't be opened.",
                      "messages.originalHidden"));
  }
  auto reach = record_in_reach(db, table, id, sight.row_filter);
  if (!reach) return failed(reach.error());
  if (!*reach) {
    return std::unexpected(
        plain_refusal("This message is not there any more, or your role does not show it.", "messages.noMessage"));
  }
  if (!setup->keeps_originals) return std::unexpected(no_original_error());
  auto kept = read_kept_original(db, table, id);
  if (!kept) return failed(kept.error());
  if (!*kept) return std::unexpected(no_original_error());
  return Original{std::move((*kept)->first), Base64Bytes{std::move((*kept)->second)}};
}

Answer handle_read_original(Engine& engine, const Caller& caller, const Command& c) {
  const auto& args = c.args<kinds::read_original>();
  auto original = open_message_original(engine, caller, args.table, args.id);
  if (!original) return std::unexpected(original.error());
  return Response::make<ResponseKind::original>(std::move(*original));
}

velk::Expected<MessageTables, CommandError> list_message_table_setups(Engine& engine, const Caller& caller) {
  const Connection& db = engine.database.connection;
  auto live = live_message_setups(db);
  if (!live) return failed(live.error());
  MessageTables out;
  for (MessageTable& setup : *live) {
    if (!caller.full_rights) {
      auto rights = user_table_rights(db, caller.user_id, setup.table);
      if (!rights) return failed(rights.error());
      if (!rights->read) continue;
    }
    auto completed = complete_message_table(db, std::move(setup));
    if (!completed) return failed(completed.error());
    if (auto told = originals_in_sight(engine, caller, *completed); !told) return std::unexpected(told.error());
    out.tables.push_back(std::move(*completed));
  }
  out.may_set_up =
      check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{ClassKind::Schema, ""}).has_value();
  if (out.may_set_up) {
    auto adoptable = adoptable_message_tables(db);
    if (!adoptable) return failed(adoptable.error());
    out.adoptable = std::move(*adoptable);
  }
  return out;
}

Answer handle_list_message_tables(Engine& engine, const Caller& caller, const Command&) {
  auto listed = list_message_table_setups(engine, caller);
  if (!listed) return std::unexpected(listed.error());
  return Response::make<ResponseKind::message_tables>(std::move(*listed));
}

Answer handle_set_up_messages(Engine& engine, const Caller& caller, const Command& c) {
  if (auto done = set_up_message_table(engine, caller, c.args<kinds::set_up_messages>().setup); !done) {
    return std::unexpected(done.error());
  }
  return handle_list_message_tables(engine, caller, c);
}

}  // namespace velk::core::engine
