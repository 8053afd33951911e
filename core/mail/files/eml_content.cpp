// Building a message's contents from GMime's tree: the first text body, the attachments in
// document order, the address headers with groups flattened, and the Date read by our own rules.
#include "core/mail/files/eml_content.hpp"

#include <gmime/gmime.h>

#include "core/mail/text/encoded_words.hpp"
#include "core/mail/files/gmime_parse.hpp"
#include "core/mail/text/mail_addresses.hpp"
#include "core/mail/text/html_text.hpp"
#include "core/mail/text/mail_date.hpp"
#include "core/mail/files/mail_limits.hpp"
#include "core/mail/text/mail_text.hpp"
#include "core/mail/text/message_texts.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

std::string text_of(const char* value) { return value ? lossy_utf8(value) : std::string(); }

// The entries of an address header, groups flattened, at most `most_recipients`.
std::vector<MessageAddress> address_entries(InternetAddressList* list) {
  std::vector<AddressEntry> entries;
  if (!list) return {};
  std::vector<std::pair<InternetAddressList*, int>> stack{{list, 0}};
  while (!stack.empty() && entries.size() < most_recipients) {
    auto& [current, next] = stack.back();
    if (next >= internet_address_list_length(current)) {
      stack.pop_back();
      continue;
    }
    InternetAddress* address = internet_address_list_get_address(current, next++);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      // Groups hold mailboxes only; a group inside a group is not followed further.
      if (stack.size() < 4) stack.emplace_back(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), 0);
      continue;
    }
    AddressEntry entry;
    if (const char* name = internet_address_get_name(address)) entry.name = lossy_utf8(name);
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      if (const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address))) {
        entry.address = lossy_utf8(addr);
      }
    }
    entries.push_back(std::move(entry));
  }
  std::vector<MessageAddress> out;
  for (auto& [name, address] : trimmed_address_pairs(entries)) out.push_back({std::move(name), std::move(address)});
  return out;
}

// The subject with its encoded words read one at a time (GMime reads a run of them as one text,
// and a run of padded words loses all but its first); a subject of raw 8-bit bytes is left to
// GMime's guess of its character set.
std::string subject_of(GMimeMessage* message) {
  const std::optional<std::string> raw = gmime::raw_header(gmime::as_object(message), "Subject");
  std::optional<std::string> decoded = raw ? decode_encoded_words(*raw) : std::nullopt;
  if (!decoded) decoded = text_of(g_mime_message_get_subject(message));
  return std::string(trim_white_space(*decoded));
}

// A text part not marked as an attachment may be the body, named or not: a mailer that shows a
// text file inline gives it a name, and the message's text is still that part's.
bool is_text_body(GMimeObject* part, std::string_view subtype) {
  return gmime::is_leaf_part(part) && !gmime::is_attachment(part) && gmime::content_type(part) == "text" &&
         gmime::content_subtype(part) == subtype;
}

// Parts listed as attachments: those marked so, named leaves that are not text bodies, leaves of
// other types than text, and embedded messages.
bool is_attachment_part(GMimeObject* part) {
  if (gmime::is_message_part(part)) return true;
  if (!gmime::is_leaf_part(part)) return false;
  if (gmime::is_attachment(part)) return true;
  if (gmime::disposition_parameter(part, "filename") || gmime::content_type_parameter(part, "name")) return true;
  return gmime::content_type(part) != "text";
}

AttachmentEntry attachment_of(GMimeObject* part) {
  AttachmentPart facts;
  facts.filename = gmime::disposition_parameter(part, "filename");
  facts.type_name = gmime::content_type_parameter(part, "name");
  if (GMimeMessage* inner = gmime::enclosed_message(part)) {
    if (g_mime_message_get_subject(inner)) facts.enclosed_subject = subject_of(inner);
    facts.length = gmime::written_size(gmime::as_object(inner));
  } else {
    facts.length = gmime::decoded_content(part).size();
  }
  return attachment_name(facts);
}

// The recipients of a To or Cc header: as the address reader reads them, or, where it drops some
// (an 8-bit letter glued to an address drops that address, or the whole header), as loosely as a
// sender is read, when that finds more.
std::vector<MessageAddress> recipients(GMimeObject* object, InternetAddressList* list, const char* name) {
  std::vector<MessageAddress> read = address_entries(list);
  const std::optional<std::string> header = gmime::header(object, name);
  if (!header) return read;
  std::vector<MessageAddress> loose = loose_recipients(*header, most_recipients);
  return loose.size() > read.size() ? std::move(loose) : std::move(read);
}

// The senders of the From header, every one it names, read as the recipients are (the address
// reader drops a mailbox whose display name has brackets in it, or finds none at all). A second
// From header names no more senders: a message has one From, and a copy made by hand or a forged
// line below it is passed over, as mail readers pass it over. GMime's own list joins them all, so
// the first header is read again alone.
std::vector<MessageAddress> senders(GMimeObject* object) {
  const std::optional<std::string> first = gmime::raw_header(object, "From");
  if (!first) return {};
  const std::unique_ptr<InternetAddressList, gmime::ObjectUnref> list(
      internet_address_list_parse(nullptr, first->c_str()));
  return recipients(object, list.get(), "From");
}

std::optional<std::string> cleaned_id(const std::optional<std::string>& header) {
  if (!header) return std::nullopt;
  std::string id = clean_message_id(*header);
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<SentTime> header_sent(GMimeObject* object) {
  const std::optional<std::string> text = gmime::header(object, "Date");
  const std::optional<HeaderDate> date = text ? parse_header_date(*text) : std::nullopt;
  return date ? header_date_time(*date) : std::nullopt;
}

}  // namespace

std::optional<HeaderBlock> parse_header_block(std::string_view block) {
  gmime::MessageHandle message = gmime::parse_message(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()));
  if (!message) return std::nullopt;
  GMimeObject* object = gmime::as_object(message.get());
  HeaderBlock out;
  std::vector<MessageAddress> from = senders(object);
  if (!from.empty()) out.from = std::move(from);
  if (gmime::has_header(object, "To")) out.to = recipients(object, g_mime_message_get_to(message.get()), "To");
  if (gmime::has_header(object, "Cc")) out.cc = recipients(object, g_mime_message_get_cc(message.get()), "Cc");
  out.sent = header_sent(object);
  out.message_id = cleaned_id(gmime::header(object, "Message-ID"));
  return out;
}

velk::Expected<MessageContent, EmlProblem> eml_content(std::span<const std::uint8_t> bytes) {
  return eml_content(gmime::parse_message(bytes));
}

velk::Expected<MessageContent, EmlProblem> eml_content(gmime::MessageHandle message) {
  if (!message) return std::unexpected(EmlProblem::not_a_message);
  GMimeObject* object = gmime::as_object(message.get());

  MessageContent content;
  content.from = senders(object);
  content.to = recipients(object, g_mime_message_get_to(message.get()), "To");
  content.cc = recipients(object, g_mime_message_get_cc(message.get()), "Cc");
  content.subject = subject_of(message.get());

  const std::optional<std::string> id_header = gmime::header(object, "Message-ID");
  content.message_id = cleaned_id(id_header);
  const std::optional<std::string> date_header = gmime::header(object, "Date");
  const std::optional<HeaderDate> date = date_header ? parse_header_date(*date_header) : std::nullopt;
  if (date) content.sent = header_date_time(*date);

  const std::optional<std::string> subject_header = gmime::header(object, "Subject");
  const bool subject_text = subject_header && !trim_white_space(*subject_header).empty();
  const bool id_text = id_header && !trim_white_space(*id_header).empty();
  if (content.from.empty() && content.to.empty() && !subject_text && !date && !id_text) {
    return std::unexpected(EmlProblem::not_a_message);
  }

  const gmime::PartWalk walk = gmime::walk_parts(message.get(), most_mail_parts);
  if (!walk.complete) return std::unexpected(EmlProblem::too_many_parts);
  GMimeObject* plain = nullptr;
  GMimeObject* html = nullptr;
  for (const gmime::PartView& part : walk.parts) {
    if (!plain && is_text_body(part.object, "plain")) plain = part.object;
    if (!html && is_text_body(part.object, "html")) html = part.object;
  }
  // A body said to be base64 that is plainly not is read as written, not decoded into noise.
  for (GMimeObject* body : {plain, html}) {
    if (body) gmime::take_plain_base64_as_written(body);
  }
  if (plain) {
    content.text = normalize_body_text(gmime::text_content(plain));
  } else if (html) {
    content.text = normalize_body_text(html_to_text(gmime::text_content(html)));
  }
  for (const gmime::PartView& part : walk.parts) {
    if (part.object == plain || part.object == html) continue;
    if (is_attachment_part(part.object)) content.attachments.push_back(attachment_of(part.object));
  }
  content.from_outlook = false;
  clip_message_content(content);
  return content;
}

}  // namespace velk::core::mail
