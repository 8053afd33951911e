// Reading and writing commands: the envelope around the catalogue's argument records.
#include "core/protocol/command_json.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/json/envelope.hpp"

namespace velk::core::protocol {

std::size_t command_kind_from_name(std::string_view name) {
  // Names are 4 to 20 bytes; any other length is no name at all.
  if (name.size() < 4 || name.size() > 20) return json::no_name;
  return command_json::Kinds::names().find(name);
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
