// Reading and writing commands: the envelope around the catalogue's argument records.
#include "core/protocol/command_json.hpp"

#include "core/json/name_index.hpp"

#include <array>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "core/json/envelope.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::protocol {

namespace {
constexpr json::NameIndex<command_kind_count> command_name_index{command_names};
static_assert(json::NameIndex<command_kind_count>::none == json::no_name,
              "the name index answers no_name for a name it lacks (core/json/name_index.hpp)");
}  // namespace

std::size_t command_kind_from_name(std::string_view name) { return command_name_index.find(name); }

json::NameSet command_json::Kinds::names() {
  return json::NameSet{"Command", command_names, json::no_name, &command_kind_from_name};
}

json::Result<void> write_command(const Command& c, std::string& out) {
  json::CompactWriter w(out);
  command_json::write(w, c);
  if (w.error()) return std::unexpected(*w.error());
  return {};
}

void command_json_size(const Command& c, std::uint64_t& count) {
  json::CountingWriter w;
  command_json::write(w, c);
  count += w.sink().count();
}

json::Result<Command> command_from_parsed_value(const json::Content& value) {
  json::Failure failure;
  Command out;
  if (!envelope::read<command_json::Kinds>(json::ContentRoad{&value, &failure, 0, true}, out)) {
    return std::unexpected(std::move(failure.error));
  }
  return out;
}

namespace {

// Whether each kind's arguments read from the text as from the parsed value.
template <class A>
constexpr bool args_read_as_parsed() {
  if constexpr (std::is_same_v<A, NoArgs>) {
    return true;  // null or nothing, alike on every road
  } else {
    return json::reads_as_parsed<A>();
  }
}
template <std::size_t... I>
constexpr auto kinds_read_as_parsed(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{args_read_as_parsed<CommandArgsOf<static_cast<CommandKind>(I)>>()...};
}
constexpr auto read_as_parsed = kinds_read_as_parsed(std::make_index_sequence<command_kind_count>{});

// The envelope read straight from the text: a kind whose arguments could read otherwise stops the
// read, and the caller reads the parsed value instead.
struct StraightKinds : command_json::Kinds {
  template <class R>
  static bool read_payload(R r, std::size_t kind, Command& out) {
    return read_as_parsed[kind] && command_json::Kinds::read_payload(r, kind, out);
  }
};

// The page lays every call out as {"command":"<name>","args":<arguments>}: such a text is read by
// matching those bytes, the name looked up at once and the arguments read straight where they
// stand, as the envelope reads them when the name comes first. Any other layout, a name that needs
// unescaping or names no kind, and anything after the arguments but the closing brace, is left to
// the envelope's reading.
bool read_as_laid_out(std::string_view text, Command& out) {
  constexpr std::string_view head = R"({"command":")";
  constexpr std::string_view between = R"(","args":)";
  if (!text.starts_with(head)) return false;
  // A name is a few letters: looked through once for its closing quote, giving up at an escape.
  std::size_t name_end = head.size();
  for (; name_end < text.size() && text[name_end] != '"'; ++name_end) {
    if (text[name_end] == '\\') return false;
  }
  const std::string_view name = text.substr(head.size(), name_end - head.size());
  if (!text.substr(name_end).starts_with(between)) return false;
  const std::size_t kind = command_kind_from_name(name);
  if (kind == json::no_name) return false;
  json::TextReader rd(text.substr(name_end + between.size()));
  json::HeldRules rules(rd);
  // The envelope's own object takes one step of the nesting budget, as it does when it is read.
  if (!rd.enter() || !StraightKinds::read_payload(json::TextRoad{&rd}, kind, out)) return false;
  rd.leave();
  return rd.map_end() && rd.finish();
}

// The straight read into `out`, which holds nothing of use when it fails.
bool read_straight(std::string_view text, Command& out) {
  if (read_as_laid_out(text, out)) return true;
  json::TextReader rd(text);
  // Values passed over are checked as the parsed value checks them.
  json::HeldRules rules(rd);
  return envelope::read<StraightKinds>(json::TextRoad{&rd}, out) && rd.finish();
}

}  // namespace

std::optional<Command> command_straight_from_page_text(std::string_view text) {
  std::optional<Command> out(std::in_place);
  if (!read_straight(text, *out)) out.reset();
  return out;
}

std::optional<Command> command_straight_under_key(std::string_view arguments, std::string_view key) {
  json::TextReader rd(arguments);
  json::HeldRules rules(rd);
  if (rd.peek_ws() != '{' || !rd.enter()) return std::nullopt;
  rd.eat();
  std::optional<Command> out;
  bool first = true;
  for (;;) {
    const int more = rd.map_next(first);
    if (more < 0) return std::nullopt;
    if (more == 0) break;
    std::string_view name;
    if (!rd.map_key(name) || !rd.map_colon()) return std::nullopt;
    if (name != key) {
      if (!rd.skip_value()) return std::nullopt;
      continue;
    }
    // Of a repeated key the parsed value keeps the later one.
    if (out) return std::nullopt;
    if (!envelope::read<StraightKinds>(json::TextRoad{&rd}, out.emplace())) return std::nullopt;
  }
  rd.leave();
  if (!rd.map_end() || !rd.finish()) return std::nullopt;
  return out;
}

json::Result<Command> command_from_page_text(std::string_view text) {
  // One result, returned on every path, is built where the caller keeps it.
  json::Result<Command> out;
  if (read_straight(text, *out)) return out;
  if (auto value = json::parsed_value_from_text(text)) {
    out = command_from_parsed_value(*value);
  } else {
    out = std::unexpected(std::move(value.error()));
  }
  return out;
}

bool command_from_json(json::TextReader& rd, Command& out) {
  return envelope::read<command_json::Kinds>(json::TextRoad{&rd}, out);
}

json::Result<Command> command_from_text(std::string_view text) {
  json::TextReader rd(text);
  Command out;
  if (!command_from_json(rd, out) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(json::msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

json::Result<Command> command_from_content(const json::Content& content) {
  json::Failure failure;
  Command out;
  if (!envelope::read<command_json::Kinds>(json::ContentRoad{&content, &failure}, out)) {
    return std::unexpected(std::move(failure.error));
  }
  return out;
}

}  // namespace velk::core::protocol

namespace velk::core::json {
using namespace protocol;

template <class R>
bool Codec<Command>::read(R r, Command& out) {
  return envelope::read<command_json::Kinds>(r, out);
}

template bool Codec<Command>::read(TextRoad, Command&);
template bool Codec<Command>::read(ContentRoad, Command&);

}  // namespace velk::core::json
