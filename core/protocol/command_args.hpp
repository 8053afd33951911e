// Every kind's arguments at once, for the files that work on every kind (the finds a command carries,
// the table it names): visit_args calls a function with the arguments of the command's kind.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "core/protocol/command.hpp"
#include "core/protocol/command_catalogue.hpp"

namespace velk::core::protocol {

// f(args) for the command's own kind; f answers alike for every kind's record.
template <class F>
decltype(auto) visit_args(const Command& c, F&& f) {
  using R = decltype(f(std::declval<const CommandArgsOf<CommandKind{0}>&>()));
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> R {
    using Call = R (*)(const Command&, F&);
    static constexpr std::array<Call, sizeof...(I)> calls{
        +[](const Command& held, F& call) -> R { return call(held.template args<CommandKind{I}>()); }...};
    return calls[static_cast<std::size_t>(c.kind())](c, f);
  }(std::make_index_sequence<command_kind_count>{});
}

}  // namespace velk::core::protocol
