// Debug texts of commands, through a table by kind whose entries each area compiles.
#include "core/protocol/protocol_debug_text.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_kind_ops.hpp"

namespace velk::core::protocol {

namespace {
template <std::size_t... I>
constexpr auto make_command_texts(std::index_sequence<I...>) {
  return std::array<void (*)(std::string&, const Command&), sizeof...(I)>{&kind_ops::debug_text<I>...};
}
constexpr auto command_texts = make_command_texts(std::make_index_sequence<command_kind_count>{});
}  // namespace

std::string debug_text(const Command& c) {
  std::string out = "Command::";
  command_texts[static_cast<std::size_t>(c.kind())](out, c);
  return out;
}

}  // namespace velk::core::protocol
