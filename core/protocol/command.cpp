// Command's members, through a table by kind of each kind's copy, move, comparison and destruction, which
// the areas' files compile (core/protocol/catalogue/*_kinds.cpp); the names of every kind.
#include "core/protocol/command.hpp"

#include <array>
#include <new>
#include <utility>

#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_kind_ops.hpp"

namespace velk::core::protocol {
namespace {

struct KindMembers {
  void (*copy)(std::byte*, const std::byte*);
  void (*move)(std::byte*, std::byte*) noexcept;
  void (*destroy)(std::byte*) noexcept;
  bool (*equal)(const std::byte*, const std::byte*);
};

template <std::size_t... I>
constexpr std::array<KindMembers, sizeof...(I)> members_of(std::index_sequence<I...>) {
  return {KindMembers{&kind_ops::copy<I>, &kind_ops::move<I>, &kind_ops::destroy<I>, &kind_ops::equal<I>}...};
}
constexpr auto members = members_of(std::make_index_sequence<command_kind_count>{});

const KindMembers& of(CommandKind kind) { return members[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view command_name(CommandKind kind) { return command_names[static_cast<std::size_t>(kind)]; }
std::string_view command_variant_name(CommandKind kind) {
  return command_variant_names[static_cast<std::size_t>(kind)];
}
bool command_is_unit(CommandKind kind) { return unit_kinds[static_cast<std::size_t>(kind)]; }

Command::Command() : kind_(kinds::describe_database) {
  static_assert(std::is_same_v<CommandArgsOf<kinds::describe_database>, NoArgs>);
  new (room_) NoArgs();
}
Command::Command(const Command& other) : kind_(other.kind_) { of(kind_).copy(room_, other.room_); }
Command::Command(Command&& other) noexcept : kind_(other.kind_) { of(kind_).move(room_, other.room_); }
Command& Command::operator=(const Command& other) {
  if (this != &other) {
    Command copy(other);
    *this = std::move(copy);
  }
  return *this;
}
Command& Command::operator=(Command&& other) noexcept {
  if (this != &other) {
    destroy_args();
    kind_ = other.kind_;
    of(kind_).move(room_, other.room_);
  }
  return *this;
}
Command::~Command() { destroy_args(); }

void Command::destroy_args() noexcept { of(kind_).destroy(room_); }

std::string_view Command::name() const { return command_name(kind_); }

bool Command::operator==(const Command& other) const {
  return kind_ == other.kind_ && of(kind_).equal(room_, other.room_);
}

}  // namespace velk::core::protocol
