// Reading and writing CommandError: six kinds in the protocol's envelope.
#include "core/value/errors/command_error_json.hpp"

#include <array>
#include <utility>

#include "core/json/envelope.hpp"

namespace velk::core::value {
namespace {

struct Kinds {
  static constexpr std::string_view type = "CommandError";
  static constexpr std::string_view tag = "error";
  static constexpr std::string_view content = "data";
  static json::NameSet names() { return json::NameSet{"CommandError", command_error_names}; }
  static bool is_unit(std::size_t) { return false; }
  template <class R>
  static bool read_payload(R r, std::size_t kind, CommandError& out) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = false;
      auto one = [&]<std::size_t K>(std::integral_constant<std::size_t, K>) {
        std::variant_alternative_t<K, CommandErrorKind> payload{};
        if (!envelope::read_struct_payload(r, payload, "CommandError", command_error_variant_names[K])) return false;
        out.kind.template emplace<K>(std::move(payload));
        return true;
      };
      (void)((kind == I ? (ok = one(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<std::variant_size_v<CommandErrorKind>>{});
  }
};

}  // namespace

void write_command_error(const CommandError& e, std::string& out) {
  json::CompactWriter w(out);
  json::write(w, e);
}

bool command_error_from_json(json::TextReader& rd, CommandError& out) {
  return envelope::read<Kinds>(json::TextRoad{&rd}, out);
}

json::Result<CommandError> command_error_from_text(std::string_view text) {
  json::TextReader rd(text);
  CommandError out = CommandError::internal({});
  if (!command_error_from_json(rd, out) || !rd.finish()) {
    if (!rd.failed()) rd.fail_here(std::string(json::msg::expected_value));
    return std::unexpected(rd.take_error());
  }
  return out;
}

json::Result<CommandError> command_error_from_buffered(const json::Content& content) {
  json::Failure failure;
  CommandError out = CommandError::internal({});
  if (!envelope::read<Kinds>(json::ContentRoad{&content, &failure}, out)) {
    return std::unexpected(std::move(failure.error));
  }
  return out;
}

}  // namespace velk::core::value

namespace velk::core::json {
using namespace value;

template <class W>
void Codec<CommandError>::write(W& w, const CommandError& e) {
  w.begin_object();
  w.key("error");
  w.string(e.name());
  w.key("data");
  std::visit([&](const auto& payload) { json::write(w, payload); }, e.kind);
  w.end_object();
}

template <class R>
bool Codec<CommandError>::read(R r, CommandError& out) {
  return envelope::read<Kinds>(r, out);
}

template void Codec<CommandError>::write(CompactWriter&, const CommandError&);
template void Codec<CommandError>::write(IndentedWriter&, const CommandError&);
template void Codec<CommandError>::write(CountingWriter&, const CommandError&);
template bool Codec<CommandError>::read(TextRoad, CommandError&);
template bool Codec<CommandError>::read(ContentRoad, CommandError&);

}  // namespace velk::core::json
