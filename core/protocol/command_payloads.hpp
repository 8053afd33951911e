// The template bodies of reading a Command's payload and writing a Command, instantiated one road per
// file: all command kinds at once on every road in one file took more memory than a build machine has.
#pragma once

#include <array>
#include <utility>

#include "core/json/envelope.hpp"
#include "core/protocol/command_args.hpp"
#include "core/protocol/command_json.hpp"

namespace velk::core::protocol::command_json {
namespace payload_readers {

template <std::size_t I, class R>
bool read_args_at(R r, Command& out) {
  constexpr auto kind = static_cast<CommandKind>(I);
  using A = CommandArgsOf<kind>;
  constexpr std::string_view variant = command_variant_names[I];
  if constexpr (std::is_same_v<A, NoArgs>) {
    if (!envelope::read_unit_payload(r, "Command", variant)) return false;
    out.emplace<kind>();
    return true;
  } else {
    // Read where the command holds them: a refused read leaves `out` of no use but to be replaced.
    return envelope::read_struct_payload(r, out.emplace<kind>(), "Command", variant);
  }
}

template <class R, std::size_t... I>
constexpr auto make_readers(std::index_sequence<I...>) {
  return std::array<bool (*)(R, Command&), sizeof...(I)>{&read_args_at<I, R>...};
}

template <class R>
inline constexpr auto readers = make_readers<R>(std::make_index_sequence<command_kind_count>{});

}  // namespace payload_readers

template <class R>
bool Kinds::read_payload(R r, std::size_t kind, Command& out) {
  return payload_readers::readers<R>[kind](r, out);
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
      all_args(c));
  w.end_object();
}

}  // namespace velk::core::protocol::command_json
