// Filing messages: the checks, the address index (kept between requests for a short while),
// reading each file, placing each message on its records, and one nested commit that stores the
// rows and their originals together.
#include "core/engine/messages/message_filing.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "core/data/writing/edit_args.hpp"
#include "core/db/digest.hpp"
#include "core/engine/sight/gates.hpp"
#include "core/engine/messages/message_setup.hpp"
#include "core/engine/basics/small_routines.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/files/mail_file_reader.hpp"
#include "core/mail/message_checks.hpp"
#include "core/mail/message_definitions.hpp"
#include "core/mail/message_files.hpp"
#include "core/mail/message_matching.hpp"
#include "core/mail/records/message_parts.hpp"
#include "core/mail/text/message_texts.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/command_failure.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"

namespace velk::core::engine {
namespace {

constexpr std::size_t most_files = 500;

struct FilingEntry {
  std::optional<CommandError> refused;
  std::string name;
  std::string subject;
  std::string from;
  std::optional<std::string> sent;
  std::vector<Filed> goes_on;
  std::vector<Filed> already_on;
  std::vector<Filed> no_key;
  std::vector<std::int64_t> targets;
  std::optional<MessageFields> fields;
  bool from_outlook = false;
};

struct Placement {
  std::size_t file = 0;
  std::int64_t id = 0;
  RowEdit edit;
};

MessageFields fields_of(const MessageContent& content) {
  MessageFields f;
  if (content.sent) f.sent = sent_text(*content.sent);
  f.from = address_list_text(content.from);
  f.to = address_list_text(content.to);
  f.cc = address_list_text(content.cc);
  f.subject = content.subject;
  f.text = content.text;
  f.attachments = attachments_text(content.attachments);
  f.message_id = content.message_id.value_or("");
  return f;
}

velk::Expected<void, CommandError> check_address_sight(Engine& engine, std::string_view table, const Sight& sight,
                                                       const std::string& field) {
  if (!sight.hidden.contains(field)) return {};
  const std::string name = table_display_name(engine, table);
  return std::unexpected(denied_error(fmt::format("read the e-mail addresses in \u201c{}\u201d", name),
                                      said("messages.addressesHidden", {{"table", name}})));
}

// The far tables whose addresses the caller may read, with their row filters, or the refusal.
struct AddressReach {
  FarFilters far_filters;
  std::vector<std::string> far_tables;  // in source order
};
velk::Expected<AddressReach, CommandError> address_reach(Engine& engine, const Caller& caller,
                                                         const MessageTable& setup, const Sight& customer_sight) {
  const Connection& db = engine.database.connection;
  AddressReach reach;
  for (const AddressSource& source : setup.addresses) {
    if (const auto* field = std::get_if<address_source::Field>(&source)) {
      if (auto seen = check_address_sight(engine, setup.customers, customer_sight, field->field); !seen) {
        return std::unexpected(seen.error());
      }
      continue;
    }
    const auto& related = std::get<address_source::Related>(source);
    auto relationship = find_relationship(db, related.relationship);
    if (!relationship) continue;
    auto sides = relationship_sides_from(*relationship, setup.customers);
    if (!sides) continue;
    const std::string far = sides->second.table;
    if (auto gate =
            check_role_gate(engine, caller.user_id, caller.full_rights, CommandClass{ClassKind::ReadTable, far});
        !gate) {
      return std::unexpected(gate.error());
    }
    auto far_sight = table_rights_for(engine, caller.user_id, caller.full_rights, far);
    if (!far_sight) return std::unexpected(far_sight.error());
    if (auto seen = check_address_sight(engine, far, *far_sight, related.field); !seen) {
      return std::unexpected(seen.error());
    }
    reach.far_filters[relationship->name] = far_sight->row_filter;
    reach.far_tables.push_back(far);
  }
  return reach;
}

CachedAnswer markers(Engine& engine, std::vector<std::string> tables) {
  CachedAnswer marks;
  for (const std::string& t : tables) marks.versions.push_back(table_version(engine, t));
  marks.tables = std::move(tables);
  marks.generation = engine.shape_seq;
  marks.made_at = engine.clock.now();
  return marks;
}

// The address index for this caller, from the engine's keep while nothing it rests on moved.
velk::Expected<std::shared_ptr<const AddressIndex>, CommandError> address_index_for(
    Engine& engine, const Caller& caller, const MessageTable& setup, const Sight& sight, const AddressReach& reach) {
  std::vector<std::string> tables{setup.customers};
  tables.insert(tables.end(), reach.far_tables.begin(), reach.far_tables.end());
  const CachedAnswer wanted = markers(engine, tables);
  if (engine.address_cache && engine.address_index && !cached_answer_stale(engine, *engine.address_cache)) {
    const KeptAddressIndex& kept = *engine.address_index;
    const CachedAnswer& marks = *engine.address_cache;
    if (kept.table == setup.table && kept.user_id == caller.user_id && kept.full_rights == caller.full_rights &&
        kept.customer_filter == sight.row_filter && kept.far_filters == reach.far_filters &&
        marks.tables == wanted.tables && marks.versions == wanted.versions && marks.generation == wanted.generation) {
      return kept.index;
    }
  }
  engine.address_cache.reset();
  engine.address_index.reset();
  auto built = message_addresses(engine.database.connection, setup, sight.row_filter, reach.far_filters);
  if (!built) return failed(built.error());
  auto index = std::make_shared<const AddressIndex>(std::move(*built));
  engine.address_cache = wanted;
  engine.address_index =
      KeptAddressIndex{setup.table, caller.user_id, caller.full_rights, sight.row_filter, reach.far_filters, index};
  return index;
}

velk::Expected<FiledIndex, CommandError> take_filed_index(Engine& engine, const MessageTable& setup,
                                                          const std::vector<std::string>& message_side) {
  std::optional<CachedAnswer> marks = std::move(engine.message_cache);
  std::optional<KeptFiledIndex> kept = std::move(engine.filed_index);
  engine.message_cache.reset();
  engine.filed_index.reset();
  if (marks && kept && kept->table == setup.table && !cached_answer_stale(engine, *marks) &&
      marks->tables == std::vector<std::string>{setup.table}) {
    return std::move(kept->index);
  }
  auto built = filed_messages_index(engine.database.connection, setup, message_side);
  if (!built) return failed(built.error());
  return std::move(*built);
}

void keep_filed_index(Engine& engine, const std::string& table, FiledIndex index) {
  engine.message_cache = markers(engine, {table});
  engine.filed_index = KeptFiledIndex{table, std::move(index)};
}

std::string key_field_names(const Connection& db, const MessageTable& setup, const std::vector<std::string>& keys) {
  auto customers = load_table_def(db, setup.customers);
  std::string names;
  for (const std::string& key : keys) {
    if (!names.empty()) names += ", ";
    const FieldDef* field = customers ? field_by_ident(*customers, key) : nullptr;
    names += field ? field->display_name : key;
  }
  return names;
}

// The values of the record a filing adds to the message table: each part of the message in its field, and
// the join fields' values taken from the customer record it goes on.
FieldValues filed_message_values(const MessageTable& setup, const MessageFields& fields, const JoinedFields& join,
                                 const std::vector<Value>& key_values) {
  FieldValues values;
  for (std::size_t i = 0; i < message_part_names.size(); ++i) {
    const std::string& ident = part_of(setup.fields, i);
    const std::string& text = part_of(fields, i);
    if (text.empty()) {
      values[ident] = Value::null();
    } else {
      values[ident] = message_part_names[i] == "sent" ? Value::timestamp(text) : Value::text(text);
    }
  }
  const std::size_t n = std::min({join.message_side.size(), join.customers_side.size(), key_values.size()});
  for (std::size_t i = 0; i < n; ++i) values[join.message_side[i]] = key_values[i];
  return values;
}

std::optional<std::uint64_t> at_of(const CommandError& error) {
  if (const auto* i = std::get_if<command_error::Invalid>(&error.kind)) return i->at;
  if (const auto* c = std::get_if<command_error::Conflict>(&error.kind)) return c->at;
  return std::nullopt;
}

CommandError without_at(CommandError error) {
  if (auto* i = std::get_if<command_error::Invalid>(&error.kind)) i->at.reset();
  if (auto* c = std::get_if<command_error::Conflict>(&error.kind)) c->at.reset();
  return error;
}

// Stores the placements in one nested commit, dropping a refused file's rows and trying again.
// Answers whether the first commit went through.
velk::Expected<bool, CommandError> store_placements(Engine& engine, const Caller& caller, const MessageTable& setup,
                                                    const MessageFilesArgs& args, std::vector<FilingEntry>& entries,
                                                    std::vector<Placement> placements) {
  std::vector<std::optional<std::string>> digests(args.files.size());
  if (setup.keeps_originals) {
    for (const Placement& p : placements) {
      if (digests[p.file]) continue;
      const ByteList& bytes = args.files[p.file].bytes.bytes;
      digests[p.file] = sha256_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
  }
  bool first = true;
  bool first_committed = false;
  while (!placements.empty()) {
    FilingSlot slot{setup.table, setup.fields.text, setup.fields.attachments, {}, &args.files, digests};
    std::vector<RowEdit> edits;
    for (const Placement& p : placements) {
      edits.push_back(p.edit);
      if (setup.keeps_originals) {
        slot.originals.emplace_back(p.file, original_file_name(args.files[p.file].name, entries[p.file].from_outlook));
      }
    }
    engine.filing_slot = std::move(slot);
    Answer committed = engine.nested_command(caller, Command::make<kinds::commit_edit>({setup.table, edits}));
    engine.filing_slot.reset();
    if (committed) {
      first_committed = first;
      break;
    }
    first = false;
    const std::optional<std::uint64_t> at = at_of(committed.error());
    if (!at || *at >= placements.size()) return std::unexpected(committed.error());
    const std::size_t file = placements[*at].file;
    entries[file].refused = without_at(committed.error());
    entries[file].goes_on.clear();
    std::erase_if(placements, [&](const Placement& p) { return p.file == file; });
  }
  return first_committed;
}

MessageRead message_read_of(FilingEntry&& entry) {
  return MessageRead{std::move(entry.name),       std::move(entry.refused), std::move(entry.subject),
                     std::move(entry.from),       std::move(entry.sent),    std::move(entry.goes_on),
                     std::move(entry.already_on), std::move(entry.no_key)};
}

Answer read_message_rows(Engine& engine, const Caller& caller, const MessageFilesArgs& args, bool store) {
  const Connection& db = engine.database.connection;
  auto setup = require_message_setup(engine, args.table);
  if (!setup) return std::unexpected(setup.error());
  if (args.files.size() > most_files) {
    return std::unexpected(CommandError::invalid("At most 500 messages can be read at a time.")
                               .with_said(said("messages.tooMany", {{"limit", "500"}})));
  }
  if (auto checked = check_message_table(db, *setup); !checked) return failed(checked.error());
  auto join = check_message_join(db, *setup);
  if (!join) return failed(join.error());
  if (auto gate = check_role_gate(engine, caller.user_id, caller.full_rights,
                                  CommandClass{ClassKind::ReadTable, setup->customers});
      !gate) {
    return std::unexpected(gate.error());
  }
  auto sight = table_rights_for(engine, caller.user_id, caller.full_rights, setup->customers);
  if (!sight) return std::unexpected(sight.error());

  std::shared_ptr<const AddressIndex> index;
  if (!args.record) {
    auto reach = address_reach(engine, caller, *setup, *sight);
    if (!reach) return std::unexpected(reach.error());
    auto found = address_index_for(engine, caller, *setup, *sight, *reach);
    if (!found) return std::unexpected(found.error());
    index = std::move(*found);
  }

  std::vector<FilingEntry> entries;
  std::vector<std::int64_t> all_targets;
  std::unordered_set<std::int64_t> all_seen;
  for (const MessageFile& file : args.files) {
    FilingEntry entry;
    entry.name = file.name;
    auto content = read_mail_file(file.name, file.bytes.bytes);
    if (!content) {
      entry.refused = to_command_error(content.error());
      entries.push_back(std::move(entry));
      continue;
    }
    if (args.record) {
      entry.targets.push_back(*args.record);
    } else {
      std::unordered_set<std::int64_t> seen;
      for (const std::string& address : content_addresses(*content)) {
        auto hit = index->find(address);
        if (hit == index->end()) continue;
        for (std::int64_t id : hit->second) {
          if (seen.insert(id).second) entry.targets.push_back(id);
        }
      }
    }
    for (std::int64_t id : entry.targets) {
      if (all_seen.insert(id).second) all_targets.push_back(id);
    }
    entry.fields = fields_of(*content);
    entry.subject = entry.fields->subject;
    entry.from = entry.fields->from;
    if (!entry.fields->sent.empty()) entry.sent = entry.fields->sent;
    entry.from_outlook = content->from_outlook;
    entries.push_back(std::move(entry));
  }
  if (args.record && all_targets.empty()) all_targets.push_back(*args.record);

  auto records = matched_records(db, *setup, join->customers_side, all_targets, sight->row_filter, sight->hidden);
  if (!records) return failed(records.error());
  if (args.record) {
    auto chosen = records->find(*args.record);
    if (chosen == records->end()) {
      return std::unexpected(CommandError::invalid("This record is not there any more, or your role does not show it.")
                                 .with_said(said("messages.noRecord")));
    }
    if (all_values_blank(chosen->second.key_values)) {
      const std::string field = key_field_names(db, *setup, join->customers_side);
      const std::string& label = chosen->second.label;
      return std::unexpected(
          CommandError::invalid(
              fmt::format("{} has nothing in {}, so a message can't be joined to it. Fill in {} first.", label, field,
                          field))
              .with_said(said("messages.noKey", {{"record", label}, {"field", field}})));
    }
  }

  auto taken = take_filed_index(engine, *setup, join->message_side);
  if (!taken) return std::unexpected(taken.error());
  const FiledIndex untouched = *taken;
  FiledIndex working = std::move(*taken);

  std::vector<Placement> placements;
  for (std::size_t f = 0; f < entries.size(); ++f) {
    FilingEntry& entry = entries[f];
    if (!entry.fields) continue;
    const MessageIdentity identity =
        message_identity(entry.fields->message_id, entry.fields->sent, entry.fields->from, entry.fields->subject);
    for (std::int64_t id : entry.targets) {
      auto record = records->find(id);
      if (record == records->end()) continue;
      const Filed filed{id, record->second.label};
      if (all_values_blank(record->second.key_values)) {
        entry.no_key.push_back(filed);
      } else if (working.note_filed(filed_key_text(record->second.key_values), identity)) {
        entry.goes_on.push_back(filed);
        placements.push_back(
            {f, id, row_edit::Insert{filed_message_values(*setup, *entry.fields, *join, record->second.key_values)}});
      } else {
        entry.already_on.push_back(filed);
      }
    }
  }

  bool stored = false;
  if (store && !placements.empty()) {
    auto first_committed = store_placements(engine, caller, *setup, args, entries, std::move(placements));
    if (!first_committed) return std::unexpected(first_committed.error());
    stored = true;
    std::vector<std::int64_t> spare;
    for (const DeletedRecord& r : engine.recently_deleted) {
      if (r.table == setup->table) spare.push_back(r.id);
    }
    if (auto tidied = tidy_message_files(db, setup->table, spare); !tidied) return failed(tidied.error());
    if (auto refreshed = refresh_part_names(db); !refreshed) return failed(refreshed.error());
    if (*first_committed) keep_filed_index(engine, setup->table, std::move(working));
  }
  if (!stored) keep_filed_index(engine, setup->table, untouched);

  MessagesRead answer;
  answer.reserve(entries.size());
  for (FilingEntry& entry : entries) answer.push_back(message_read_of(std::move(entry)));
  return Response::make<ResponseKind::messages_read>(std::move(answer));
}

}  // namespace

Answer handle_read_messages(Engine& engine, const Caller& caller, const Command& c) {
  return read_message_rows(engine, caller, c.args<kinds::read_messages>(), false);
}

Answer handle_add_messages(Engine& engine, const Caller& caller, const Command& c) {
  return read_message_rows(engine, caller, c.args<kinds::add_messages>(), true);
}

velk::Expected<void, CoreError> keep_message_originals(const Connection& db, const FilingSlot& slot,
                                                       std::span<const std::int64_t> inserted) {
  if (!slot.files || slot.originals.empty()) return {};
  // The tables of kept originals are made by the first filing that keeps one.
  if (auto made = create_message_file_tables(db); !made) return std::unexpected(made.error());
  const std::size_t n = std::min(inserted.size(), slot.originals.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& [file, name] = slot.originals[i];
    if (file >= slot.files->size() || file >= slot.sha256.size() || !slot.sha256[file]) continue;
    if (auto kept =
            store_message_file(db, slot.table, inserted[i], name, (*slot.files)[file].bytes.bytes, *slot.sha256[file]);
        !kept) {
      return std::unexpected(kept.error());
    }
  }
  return {};
}

}  // namespace velk::core::engine
