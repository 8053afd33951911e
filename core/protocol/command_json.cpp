// Reading and writing commands: the envelope around the catalogue's argument records.
#include "core/protocol/command_json.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "core/protocol/envelope.hpp"

namespace velk::core {

std::size_t command_kind_from_name(std::string_view name) {
  // Names are 4 to 20 bytes; any other length is no name at all.
  if (name.size() < 4 || name.size() > 20) return json::no_name;
  return command_json::Kinds::names().find(name);
}

namespace command_json {
namespace {

template <std::size_t I, class R>
bool read_args_at(R r, Command& out) {
  constexpr auto kind = static_cast<CommandKind>(I);
  using A = CommandArgsOf<kind>;
  constexpr std::string_view variant = command_variant_names[I];
  if constexpr (std::is_same_v<A, NoArgs>) {
    if (!envelope::read_unit_payload(r, "Command", variant)) return false;
    out = Command::make<kind>();
    return true;
  } else {
    A args{};
    if (!envelope::read_struct_payload(r, args, "Command", variant)) return false;
    out = Command::make<kind>(std::move(args));
    return true;
  }
}

template <class R, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<bool (*)(R, Command&), sizeof...(I)>{&read_args_at<I, R>...};
}

template <class R>
inline constexpr auto readers = make_readers<R>(std::make_index_sequence<command_kind_count>{});

}  // namespace

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Command& out) {
  return readers<R>[kind](r, out);
}

template <class W>
void write(W& w, const Command& c) {
  w.begin_object();
  w.key("command");
  w.string(c.name());
  std::visit(
      [&](const auto& args) {
        using A = std::remove_cvref_t<decltype(args)>;
        if constexpr (!std::is_same_v<A, NoArgs>) {
          w.key("args");
          json::write(w, args);
        }
      },
      c.all_args());
  w.end_object();
}

template void write(json::CompactWriter&, const Command&);
template void write(json::IndentedWriter&, const Command&);
template void write(json::CountingWriter&, const Command&);
template void write(json::TreeWriter&, const Command&);
template bool Kinds::read_payload(json::TextRoad, std::size_t, Command&);
template bool Kinds::read_payload(json::ContentRoad, std::size_t, Command&);
template bool Kinds::read_payload(json::TreeRoad, std::size_t, Command&);

}  // namespace command_json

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

json::Result<nlohmann::json> command_to_value(const Command& c) { return json::to_tree(c); }

json::Result<Command> command_arg_from_value(const nlohmann::json& tree) {
  json::Failure failure;
  Command out;
  if (!envelope::read<command_json::Kinds>(json::TreeRoad{&tree, &failure}, out)) {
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

}  // namespace velk::core

namespace velk::core::json {

template <class R>
bool Codec<Command>::read(R r, Command& out) {
  return envelope::read<command_json::Kinds>(r, out);
}

template bool Codec<Command>::read(TextRoad, Command&);
template bool Codec<Command>::read(ContentRoad, Command&);
template bool Codec<Command>::read(TreeRoad, Command&);

}  // namespace velk::core::json
