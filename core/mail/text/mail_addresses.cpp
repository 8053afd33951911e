// Normalising e-mail addresses and writing address labels.
#include "core/mail/text/mail_addresses.hpp"

#include <optional>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/db/sqlite/text_collation.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::mail {
namespace {

// Calls `chunk` with each run of the text between separators; invalid UTF-8 counts as text.
template <class Separator, class Chunk>
void split_text(std::string_view text, Separator is_separator, Chunk chunk) {
  std::size_t start = 0;
  std::int32_t i = 0;
  const auto length = static_cast<std::int32_t>(text.size());
  while (i < length) {
    const std::int32_t at = i;
    UChar32 c = 0;
    U8_NEXT(text.data(), i, length, c);
    if (c >= 0 && is_separator(c)) {
      if (static_cast<std::size_t>(at) > start) chunk(text.substr(start, static_cast<std::size_t>(at) - start));
      start = static_cast<std::size_t>(i);
    }
  }
  if (start < text.size()) chunk(text.substr(start));
}

bool has_white_space(std::string_view text) {
  bool found = false;
  split_text(text, [&](UChar32 c) { return found = found || u_isUWhiteSpace(c); }, [](std::string_view) {});
  return found;
}

bool is_quote(char c) { return c == '\'' || c == '"'; }

void add_once(std::vector<std::string>& list, std::unordered_set<std::string>& seen, std::string address) {
  if (seen.insert(address).second) list.push_back(std::move(address));
}

}  // namespace

std::optional<std::string> normalize_address(std::string_view text) {
  text = trim_white_space(text);
  const std::size_t open = text.rfind('<');
  const std::size_t close = text.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    text = text.substr(open + 1, close - open - 1);
  }
  text = trim_white_space(text);
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  text = trim_white_space(text);
  if (text.starts_with("mailto:") || text.starts_with("MAILTO:")) text.remove_prefix(7);
  text = text.substr(0, text.find('?'));
  text = trim_white_space(text);
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == text.size() || has_white_space(text)) return std::nullopt;
  return lower_text(text);
}

std::vector<std::string> addresses_in_text(std::string_view text) {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
  split_text(
      text, [](UChar32 c) { return c == ',' || c == ';' || u_isUWhiteSpace(c); },
      [&](std::string_view chunk) {
        if (auto address = normalize_address(chunk)) add_once(list, seen, std::move(*address));
      });
  return list;
}

std::vector<std::string> content_addresses(const MessageContent& content) {
  std::vector<std::string> list;
  std::unordered_set<std::string> seen;
  auto take = [&](const MessageAddress& entry) {
    if (auto address = normalize_address(entry.address)) add_once(list, seen, std::move(*address));
  };
  for (const MessageAddress& entry : content.from) take(entry);
  for (const MessageAddress& entry : content.to) take(entry);
  for (const MessageAddress& entry : content.cc) take(entry);
  return list;
}

std::vector<MessageAddress> loose_recipients(std::string_view header, std::size_t most) {
  std::vector<MessageAddress> out;
  bool quoted = false;
  int angle = 0;
  std::size_t start = 0;
  std::optional<std::size_t> joined;  // where the second of two pieces read as one begins
  for (std::size_t at = 0; at <= header.size() && out.size() < most; ++at) {
    const char c = at < header.size() ? header[at] : ',';
    if (c == '"') quoted = !quoted;
    if (quoted && at < header.size()) continue;
    if (c == '<') ++angle;
    if (c == '>' && angle > 0) --angle;
    if (c != ',' || (angle > 0 && at < header.size())) continue;
    angle = 0;
    auto entry = loose_sender(header.substr(start, at - start));
    // Two pieces read as one give a name with a comma in it, never an address with one.
    if (entry && joined && entry->address.find(',') != std::string::npos) entry.reset();
    if (!entry) {
      // A name runs on over one comma ("Muller, Hans <h@x>"), not more: a piece still without an
      // address after the next is dropped, which also reads each piece twice at most.
      if (joined) start = *joined;
      joined = at + 1;
      continue;
    }
    out.push_back(std::move(*entry));
    start = at + 1;
    joined.reset();
  }
  return out;
}

std::optional<MessageAddress> loose_sender(std::string_view header) {
  header = trim_white_space(header);
  std::string_view name;
  std::string_view address;
  const std::size_t open = header.rfind('<');
  const std::size_t close = header.rfind('>');
  if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
    name = header.substr(0, open);
    address = header.substr(open + 1, close - open - 1);
  } else {
    std::size_t end = header.size();
    while (end > 0) {
      std::size_t start = end;
      while (start > 0 && header[start - 1] != ' ' && header[start - 1] != '\t') --start;
      const std::string_view word = header.substr(start, end - start);
      if (word.find('@') != std::string_view::npos) {
        name = header.substr(0, start);
        address = word;
        break;
      }
      end = start;
      while (end > 0 && (header[end - 1] == ' ' || header[end - 1] == '\t')) --end;
    }
  }
  address = trim_white_space(address);
  if (!normalize_address(address)) return std::nullopt;
  name = trim_white_space(name);
  while (!name.empty() && name.back() == ',') name = trim_white_space(name.substr(0, name.size() - 1));
  while (!name.empty() && is_quote(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_quote(name.back())) name.remove_suffix(1);
  return MessageAddress{std::string(trim_white_space(name)), std::string(address)};
}

std::string address_label(const MessageAddress& entry) {
  const std::string_view name = trim_white_space(entry.name);
  const std::string_view address = trim_white_space(entry.address);
  if (!name.empty() && !address.empty()) {
    if (same_ignoring_ascii_case(name, address)) return std::string(address);
    std::string label(name);
    label.append(" <").append(address).append(">");
    return label;
  }
  return std::string(name.empty() ? address : name);
}

std::string address_list_text(std::span<const MessageAddress> entries) {
  std::string text;
  for (const MessageAddress& entry : entries) {
    const std::string label = address_label(entry);
    if (label.empty()) continue;
    if (!text.empty()) text += ", ";
    text += label;
  }
  return text;
}

}  // namespace velk::core::mail
