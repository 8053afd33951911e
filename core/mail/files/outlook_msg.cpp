// The message storage's subject, sender, times and bodies, its recipient and attachment
// storages, and the Internet headers it arrived with, which win over the properties when they
// say who sent and received it, when and with which Message-ID.
#include "core/mail/files/outlook_msg.hpp"

#include <map>
#include <optional>
#include <string>

#include "core/mail/text/code_pages.hpp"
#include "core/mail/compound/compound_file.hpp"
#include "core/mail/compound/compound_walk.hpp"
#include "core/mail/files/eml_content.hpp"
#include "core/mail/text/html_text.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/files/mail_limits.hpp"
#include "core/mail/text/mail_text.hpp"
#include "core/mail/text/message_texts.hpp"
#include "core/mail/files/msg_storage.hpp"
#include "core/mail/files/one_off_entry.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

constexpr std::uint64_t most_short_text = 4'096;
constexpr std::uint64_t most_subject = 16'384;
constexpr std::uint64_t most_display_list = 65'536;
// ((recipients + attachments) × 20 + 48) × the deepest sibling tree: what listing and reading
// the storages may cost in directory look-ups.
constexpr std::uint64_t most_storage_weight = 4'000'000;

namespace id {
constexpr std::uint16_t subject = 0x0037;
constexpr std::uint16_t transport_headers = 0x007D;
constexpr std::uint16_t message_id = 0x1035;
constexpr std::uint16_t submit_time = 0x0039;
constexpr std::uint16_t delivery_time = 0x0E06;
constexpr std::uint16_t sender_name = 0x0C1A;
constexpr std::uint16_t sent_for_name = 0x0042;
constexpr std::uint16_t sender_smtp = 0x5D01;
constexpr std::uint16_t sender_address_type = 0x0C1E;
constexpr std::uint16_t sender_address = 0x0C1F;
constexpr std::uint16_t sent_for_smtp = 0x5D02;
constexpr std::uint16_t sent_for_address = 0x0065;
constexpr std::uint16_t display_to = 0x0E04;
constexpr std::uint16_t display_cc = 0x0E03;
constexpr std::uint16_t body = 0x1000;
constexpr std::uint16_t html = 0x1013;
constexpr std::uint16_t message_code_page = 0x3FFD;
constexpr std::uint16_t internet_code_page = 0x3FDE;
constexpr std::uint16_t message_locale = 0x3FF1;
constexpr std::uint16_t recipient_type = 0x0C15;
constexpr std::uint16_t display_name = 0x3001;
constexpr std::uint16_t recipient_display_name = 0x5FF6;
constexpr std::uint16_t entry_id = 0x0FFF;
constexpr std::uint16_t recipient_entry_id = 0x5FF7;
constexpr std::uint16_t smtp_address = 0x39FE;
constexpr std::uint16_t address_type = 0x3002;
constexpr std::uint16_t address = 0x3003;
constexpr std::uint16_t long_file_name = 0x3707;
constexpr std::uint16_t file_name = 0x3704;
constexpr std::uint16_t attach_size = 0x0E20;
}  // namespace id

constexpr std::string_view recipient_prefix = "__recip_version1.0_#";
constexpr std::string_view attachment_prefix = "__attach_version1.0_#";
constexpr std::size_t message_header = 32;
constexpr std::size_t child_header = 8;

using Text = std::optional<std::string>;
template <class T>
using Read = velk::Expected<T, OverBudget>;

std::vector<std::string> child_paths(const MsgStorage& storage, std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& name : storage.storages) {
    // The prefix as Outlook writes it, in whatever case another writer gave it.
    if (name.size() >= prefix.size() &&
        same_ignoring_ascii_case(std::string_view(name).substr(0, prefix.size()), prefix)) {
      out.push_back(storage.path + "/" + name);
    }
  }
  return out;
}

bool holds_at(const Text& text) { return text && text->find('@') != std::string::npos; }

bool smtp_only(const Text& address_type) { return address_type && same_ignoring_ascii_case(*address_type, "smtp"); }

Read<std::optional<MessageAddress>> read_msg_sender(MsgReader& reader, const MsgStorage& message) {
  const auto text = [&](std::uint16_t property) { return read_msg_string(reader, message, property, most_short_text); };
  Read<Text> name = text(id::sender_name);
  if (!name) return std::unexpected(name.error());
  if (!*name) {
    name = text(id::sent_for_name);
    if (!name) return std::unexpected(name.error());
  }
  Read<Text> address = text(id::sender_smtp);
  if (address && !*address) {
    Read<Text> type = text(id::sender_address_type);
    if (!type) return std::unexpected(type.error());
    if (smtp_only(*type)) address = text(id::sender_address);
  }
  if (address && !*address) address = text(id::sent_for_smtp);
  if (address && !*address) {
    address = text(id::sent_for_address);
    if (address && !holds_at(*address)) *address = std::nullopt;
  }
  if (!address) return std::unexpected(address.error());
  MessageAddress sender{name->value_or(""), address->value_or("")};
  if (address_label(sender).empty()) return std::nullopt;
  return sender;
}

struct Recipients {
  std::vector<MessageAddress> to;
  std::vector<MessageAddress> cc;
};

Read<Recipients> read_msg_recipients(MsgReader& reader, const std::vector<std::string>& paths,
                                     const MsgCodePage& code_page) {
  Recipients out;
  for (const std::string& path : paths) {
    auto storage = open_msg_storage(reader, path, child_header, code_page);
    if (!storage) {
      if (storage.error() == MsgMiss::over_budget) return std::unexpected(OverBudget{});
      continue;
    }
    const auto text = [&](std::uint16_t property) {
      return read_msg_string(reader, *storage, property, most_short_text);
    };
    const std::int32_t type = message_long_property(storage->properties, id::recipient_type).value_or(1) & 0xF;
    Read<Text> name = text(id::display_name);
    if (name && !*name) name = text(id::recipient_display_name);
    Read<Text> address = name ? text(id::smtp_address) : name;
    if (address && !*address) {
      Read<Text> plain = text(id::address);
      if (plain && *plain) {
        Read<Text> kind = text(id::address_type);
        if (!kind) return std::unexpected(kind.error());
        if (!smtp_only(*kind) && !holds_at(*plain)) *plain = std::nullopt;
      }
      address = std::move(plain);
    }
    if (address && !*address) {
      // A recipient in no address book (or one whose address above is an Exchange path) keeps
      // its address in a one-off entry identifier.
      for (const std::uint16_t property : {id::entry_id, id::recipient_entry_id}) {
        auto bytes = read_msg_stream(reader, *storage, property_stream_name(property, 0x0102), most_short_text);
        if (!bytes) {
          if (bytes.error() == MsgMiss::over_budget) return std::unexpected(OverBudget{});
          continue;
        }
        std::optional<OneOffEntry> entry = one_off_entry(*bytes, storage->code_page);
        if (!entry || (!smtp_only(entry->address_type) && !holds_at(entry->address))) continue;
        if (entry->address.empty()) continue;
        *address = std::move(entry->address);
        if (!*name && !entry->name.empty()) *name = std::move(entry->name);
        break;
      }
    }
    if (!address) return std::unexpected(OverBudget{});
    MessageAddress entry{name->value_or(""), address->value_or("")};
    if (address_label(entry).empty()) continue;
    if (type == 1) out.to.push_back(std::move(entry));
    if (type == 2) out.cc.push_back(std::move(entry));
  }
  return out;
}

Read<std::vector<AttachmentEntry>> read_msg_attachments(MsgReader& reader, const std::vector<std::string>& paths,
                                                        const MsgCodePage& code_page) {
  std::vector<AttachmentEntry> out;
  for (const std::string& path : paths) {
    auto storage = open_msg_storage(reader, path, child_header, code_page);
    if (!storage) {
      if (storage.error() == MsgMiss::over_budget) return std::unexpected(OverBudget{});
      continue;
    }
    Read<Text> name = std::optional<std::string>();
    for (std::uint16_t property : {id::long_file_name, id::file_name, id::display_name}) {
      name = read_msg_string(reader, *storage, property, most_short_text);
      if (!name) return std::unexpected(name.error());
      if (*name) break;
    }
    AttachmentEntry entry;
    entry.name = name->value_or("attachment");
    // The data are never read, only their size looked up; an attached message is a storage, so
    // its size comes from the size property.
    const auto data = storage->streams.find("__SUBSTG1.0_37010102");
    if (data != storage->streams.end()) {
      entry.size = data->second.size;
    } else {
      const std::int32_t size = message_long_property(storage->properties, id::attach_size).value_or(0);
      entry.size = size > 0 ? static_cast<std::uint64_t>(size) : 0;
    }
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<SentTime> utc_time(const MessageProperties& properties, std::uint16_t property) {
  const std::optional<MessageTime> time = message_time_property(properties, property);
  if (!time) return std::nullopt;
  return SentTime{std::chrono::local_days{time->day} + time->time_of_day, 0};
}

Read<std::string> body_text(MsgReader& reader, const MsgStorage& message, const MsgCodePage& html_code_page) {
  Read<Text> plain = read_msg_string(reader, message, id::body, std::nullopt);
  if (!plain) return std::unexpected(plain.error());
  if (*plain) return normalize_body_text(**plain);
  std::optional<std::string> html;
  auto bytes = read_msg_stream(reader, message, property_stream_name(id::html, 0x0102));
  if (bytes) {
    html = decode_msg_text(*bytes, html_code_page);
  } else if (bytes.error() == MsgMiss::over_budget) {
    return std::unexpected(OverBudget{});
  } else {
    Read<Text> text = read_msg_string(reader, message, id::html, std::nullopt);
    if (!text) return std::unexpected(text.error());
    html = std::move(*text);
  }
  return html ? normalize_body_text(html_to_text(*html)) : std::string();
}

// The name a header's entry gives a person it has no address for: a header of a name alone
// (`To: "Sven"`) is read as an address with no domain and no name, which names the person.
std::optional<std::string> name_without_address(const MessageAddress& entry) {
  if (!entry.address.empty() && (!entry.name.empty() || holds_at(entry.address))) return std::nullopt;
  std::string_view name = trim_white_space(entry.name.empty() ? entry.address : entry.name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = trim_white_space(name.substr(1, name.size() - 2));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

// A name as a recipient storage is found by it: trimmed, the letters A to Z in lower case.
std::string name_key(std::string_view name) {
  std::string key(trim_white_space(name));
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// The recipient storages that hold an address, by their names (the first of each name), so a
// header of thousands of names costs a look-up each.
using StoredByName = std::map<std::string, MessageAddress, std::less<>>;
StoredByName stored_by_name(const std::vector<MessageAddress>& stored) {
  StoredByName out;
  for (const MessageAddress& entry : stored)
    if (holds_at(entry.address)) out.emplace(name_key(entry.name), entry);
  return out;
}

// A header's list of recipients, in which a person named without an address is the entry of the
// recipient storage of that name that holds one (of the header's kind first, then the other), as
// readers of the storages give it: the header says who received the message, not where.
std::vector<MessageAddress> with_stored_addresses(std::vector<MessageAddress> from_header,
                                                  const StoredByName& same_kind, const StoredByName& other_kind) {
  for (MessageAddress& entry : from_header) {
    const std::optional<std::string> name = name_without_address(entry);
    if (!name) continue;
    entry = {*name, std::string()};
    const std::string key = name_key(*name);
    for (const StoredByName* stored : {&same_kind, &other_kind}) {
      const auto found = stored->find(key);
      if (found == stored->end()) continue;
      entry = found->second;
      break;
    }
  }
  return from_header;
}

// Replaces what the properties said with what the Internet headers say, where they say it.
void take_headers(MessageContent& content, const HeaderBlock& headers) {
  if (headers.from) content.from = *headers.from;
  const StoredByName stored_to = stored_by_name(content.to), stored_cc = stored_by_name(content.cc);
  if (headers.to) content.to = with_stored_addresses(*headers.to, stored_to, stored_cc);
  if (headers.cc) content.cc = with_stored_addresses(*headers.cc, stored_cc, stored_to);
  if (headers.sent) content.sent = headers.sent;
  if (headers.message_id) content.message_id = headers.message_id;
}

Read<MessageContent> message_contents(MsgReader& reader, MsgStorage& message) {
  std::vector<std::string> recipients = child_paths(message, recipient_prefix);
  if (recipients.size() > most_recipients) recipients.resize(most_recipients);
  const std::vector<std::string> attachments = child_paths(message, attachment_prefix);
  MessageContent content;

  const std::optional<std::int32_t> internet_page = message_long_property(message.properties, id::internet_code_page);
  const std::optional<std::int32_t> message_page = message_long_property(message.properties, id::message_code_page);
  // The message's code page for its 8-bit strings, else the one of its body; when either says
  // UTF-8, a string that is not valid UTF-8 is read in the other (or 1252).
  constexpr std::int32_t utf8 = 65001;
  const auto not_utf8 = [&](std::optional<std::int32_t> page) { return page && *page != utf8; };
  message.code_page.utf8_said = message_page == utf8 || internet_page == utf8;
  if (not_utf8(message_page)) {
    message.code_page.page = *message_page;
  } else if (not_utf8(internet_page)) {
    // A mail charset is the body's on the wire, never a store's: the strings are in the store's
    // code page, which its locale gives.
    const std::optional<std::int32_t> locale = message_long_property(message.properties, id::message_locale);
    message.code_page.page = store_page_for_mail_charset(*internet_page, locale).value_or(*internet_page);
  }
  // An HTML body stored as bytes is in the body's code page, the Internet one.
  MsgCodePage html_page = message.code_page;
  if (not_utf8(internet_page)) html_page = {*internet_page, false};
  if (internet_page == utf8) html_page.utf8_said = true;

  Read<Text> subject = read_msg_string(reader, message, id::subject, most_subject);
  if (!subject) return std::unexpected(subject.error());
  content.subject = subject->value_or("");

  Read<Text> headers_text = read_msg_string(reader, message, id::transport_headers, std::nullopt);
  if (!headers_text) return std::unexpected(headers_text.error());
  std::optional<HeaderBlock> headers;
  if (*headers_text) headers = parse_header_block(std::string(trim_trailing_white_space(**headers_text)) + "\r\n\r\n");

  Read<Text> message_id = read_msg_string(reader, message, id::message_id, most_short_text);
  if (!message_id) return std::unexpected(message_id.error());
  if (*message_id) content.message_id = clean_message_id(**message_id);

  content.sent = utc_time(message.properties, id::submit_time);
  if (!content.sent) content.sent = utc_time(message.properties, id::delivery_time);

  Read<std::optional<MessageAddress>> from = read_msg_sender(reader, message);
  if (!from) return std::unexpected(from.error());
  if (*from) content.from.push_back(std::move(**from));
  Read<Recipients> listed = read_msg_recipients(reader, recipients, message.code_page);
  if (!listed) return std::unexpected(listed.error());
  content.to = std::move(listed->to);
  content.cc = std::move(listed->cc);

  if (headers) take_headers(content, *headers);

  for (auto [list, property] : {std::pair{&content.to, id::display_to}, std::pair{&content.cc, id::display_cc}}) {
    if (!list->empty()) continue;
    Read<Text> names = read_msg_string(reader, message, property, most_display_list);
    if (!names) return std::unexpected(names.error());
    if (*names) *list = split_display_list(**names);
  }

  Read<std::string> text = body_text(reader, message, html_page);
  if (!text) return std::unexpected(text.error());
  content.text = std::move(*text);

  Read<std::vector<AttachmentEntry>> files = read_msg_attachments(reader, attachments, message.code_page);
  if (!files) return std::unexpected(files.error());
  content.attachments = std::move(*files);

  if (content.message_id && content.message_id->empty()) content.message_id.reset();
  content.from_outlook = true;
  clip_message_content(content);
  return content;
}

}  // namespace

std::vector<MessageAddress> split_display_list(std::string_view text) {
  std::vector<MessageAddress> out;
  for (std::string& piece : semicolon_list(text)) {
    if (out.size() == 1'000) break;
    out.push_back({std::move(piece), std::string()});
  }
  return out;
}

velk::Expected<MessageContent, MsgProblem> read_outlook_msg(std::span<const std::uint8_t> bytes,
                                                            const CompoundReading& how) {
  // The walk over the raw tables comes before the compound-file reader sees the bytes, so no
  // table that points outside the file or loops ever reaches it.
  const std::optional<std::uint32_t> depth = compound_tree_depth(bytes);
  if (!depth) return std::unexpected(MsgProblem::damaged);
  // Every stream, since a message's properties are spread over all of them; together they cannot
  // hold more than the file.
  const auto size = static_cast<std::uint64_t>(bytes.size());
  auto file = CompoundFile::open(bytes, {size, size, {every_stream}}, how);
  if (!file) {
    const bool missing = file.error() == CompoundProblem::no_reader || file.error() == CompoundProblem::not_now;
    return std::unexpected(missing ? MsgProblem::reader_missing : MsgProblem::damaged);
  }
  return read_outlook_contents(*file, *depth, size);
}

velk::Expected<MessageContent, MsgProblem> read_outlook_contents(const CompoundFile& file, std::uint32_t depth,
                                                                 std::uint64_t file_size) {
  if (!file.is_stream("/__properties_version1.0")) return std::unexpected(MsgProblem::not_a_message);

  MsgReader reader{file, file_size * 2};
  auto message = open_msg_storage(reader, "", message_header);
  if (!message) return std::unexpected(MsgProblem::damaged);
  const std::uint64_t recipients = child_paths(*message, recipient_prefix).size();
  const std::uint64_t attachments = child_paths(*message, attachment_prefix).size();
  // Recipients are bounded by the walk their storages cost (a real message with over a thousand
  // of them is read), not by their count; past most_recipients the rest are left out, as in an
  // address header.
  if (attachments > most_msg_attachments || ((recipients + attachments) * 20 + 48) * depth > most_storage_weight) {
    return std::unexpected(MsgProblem::damaged);
  }
  Read<MessageContent> content = message_contents(reader, *message);
  if (!content) return std::unexpected(MsgProblem::damaged);
  return std::move(*content);
}

}  // namespace velk::core::mail
