// The bodies of each kind's own members (core/protocol/command_kind_ops.hpp and Command's templates),
// for the area lists' files, each of which has them compiled for its own kinds with VELK_KIND_BODIES.
// No other file includes it: the others reach a kind's members through the tables by kind.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/json/debug_text.hpp"
#include "core/json/envelope.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/command_kind_ops.hpp"
#include "core/protocol/value_debug_text.hpp"

namespace velk::core::protocol {

namespace kind_ops {

template <std::size_t I>
using Args = CommandArgsOf<CommandKind{I}>;

// Every record fits the room a Command keeps, and moves without failing, so that a Command's own
// moves never fail half-way.
template <std::size_t I>
constexpr bool fits() {
  static_assert(sizeof(Args<I>) <= command_args_room,
                "an argument record outgrew the room a Command keeps: raise command_args_room in command.hpp");
  static_assert(alignof(Args<I>) <= command_args_alignment,
                "an argument record needs a stricter alignment: raise command_args_alignment in command.hpp");
  static_assert(std::is_nothrow_move_constructible_v<Args<I>>, "an argument record's move may fail");
  return true;
}

template <std::size_t I>
Args<I>& at(std::byte* room) {
  return *std::launder(reinterpret_cast<Args<I>*>(room));
}
template <std::size_t I>
const Args<I>& at(const std::byte* room) {
  return *std::launder(reinterpret_cast<const Args<I>*>(room));
}

template <std::size_t I>
void copy(std::byte* to, const std::byte* from) {
  static_assert(fits<I>());
  new (to) Args<I>(at<I>(from));
}
template <std::size_t I>
void move(std::byte* to, std::byte* from) noexcept {
  static_assert(fits<I>());
  new (to) Args<I>(std::move(at<I>(from)));
}
template <std::size_t I>
void destroy(std::byte* room) noexcept {
  std::destroy_at(&at<I>(room));
}
template <std::size_t I>
bool equal(const std::byte* a, const std::byte* b) {
  return at<I>(a) == at<I>(b);
}

template <std::size_t I, class R>
bool read(R r, Command& out) {
  constexpr CommandKind kind{I};
  const std::string_view variant = command_variant_name(kind);
  if constexpr (std::is_same_v<Args<I>, NoArgs>) {
    if (!envelope::read_unit_payload(r, "Command", variant)) return false;
    out.emplace<kind>();
    return true;
  } else {
    // Read where the command holds them: a refused read leaves `out` of no use but to be replaced.
    return envelope::read_struct_payload(r, out.emplace<kind>(), "Command", variant);
  }
}

template <std::size_t I, class W>
void write(W& w, const Command& c) {
  if constexpr (!std::is_same_v<Args<I>, NoArgs>) {
    w.key("args");
    json::write(w, c.args<CommandKind{I}>());
  }
}

template <std::size_t I>
void debug_text(std::string& out, const Command& c) {
  constexpr CommandKind kind{I};
  if constexpr (std::is_same_v<Args<I>, NoArgs>) {
    out += command_variant_name(kind);
  } else {
    json::debug_members(out, command_variant_name(kind), c.args<kind>(), json::desc_of<Args<I>>.members);
  }
}

}  // namespace kind_ops

template <CommandKind K>
Command Command::make(CommandArgsOf<K> args) {
  static_assert(kind_ops::fits<static_cast<std::size_t>(K)>());
  Command c;
  c.destroy_args();
  new (c.room_) CommandArgsOf<K>(std::move(args));
  c.kind_ = K;
  return c;
}

template <CommandKind K>
CommandArgsOf<K>& Command::emplace() {
  static_assert(kind_ops::fits<static_cast<std::size_t>(K)>());
  // Made before the old arguments go, so a failure leaves the command as it was.
  CommandArgsOf<K> fresh{};
  destroy_args();
  auto* made = new (room_) CommandArgsOf<K>(std::move(fresh));
  kind_ = K;
  return *made;
}

template <CommandKind K>
const CommandArgsOf<K>& Command::args() const {
  if (kind_ != K) throw std::bad_variant_access();
  return kind_ops::at<static_cast<std::size_t>(K)>(room_);
}

template <CommandKind K>
const CommandArgsOf<K>* Command::args_if() const {
  return kind_ == K ? &kind_ops::at<static_cast<std::size_t>(K)>(room_) : nullptr;
}

// Compiles every member of one kind, for a row of an area's list.
#define VELK_KIND_BODIES(name, number, ...)                                                           \
  template void kind_ops::copy<number>(std::byte*, const std::byte*);                                 \
  template void kind_ops::move<number>(std::byte*, std::byte*) noexcept;                              \
  template void kind_ops::destroy<number>(std::byte*) noexcept;                                       \
  template bool kind_ops::equal<number>(const std::byte*, const std::byte*);                          \
  template bool kind_ops::read<number, json::TextRoad>(json::TextRoad, Command&);                     \
  template bool kind_ops::read<number, json::ContentRoad>(json::ContentRoad, Command&);               \
  template void kind_ops::write<number, json::CompactWriter>(json::CompactWriter&, const Command&);   \
  template void kind_ops::write<number, json::CountingWriter>(json::CountingWriter&, const Command&); \
  template void kind_ops::write<number, json::IndentedWriter>(json::IndentedWriter&, const Command&); \
  template void kind_ops::debug_text<number>(std::string&, const Command&);                           \
  template Command Command::make<kinds::name>(CommandArgsOf<kinds::name>);                            \
  template CommandArgsOf<kinds::name>& Command::emplace<kinds::name>();                               \
  template const CommandArgsOf<kinds::name>& Command::args<kinds::name>() const;                      \
  template const CommandArgsOf<kinds::name>* Command::args_if<kinds::name>() const;

}  // namespace velk::core::protocol
