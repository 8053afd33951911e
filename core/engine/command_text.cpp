// Command text for the kinds the engine answers today; the protocol area's reader replaces this.
#include "core/engine/command_text.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"

namespace velk::core {
namespace {

using json::Content;

const Content* member(const Content& c, std::string_view name) {
  const auto* map = std::get_if<Content::Map>(&c.node);
  if (map == nullptr) return nullptr;
  const Content* found = nullptr;
  for (const auto& [k, v] : *map) {
    if (k == name) found = &v;
  }
  return found;
}

std::expected<std::string, std::string> text_of(const Content* args, std::string_view name) {
  const Content* v = args ? member(*args, name) : nullptr;
  if (v == nullptr) return std::unexpected(fmt::format("missing field `{}`", name));
  if (const auto* s = std::get_if<std::string>(&v->node)) return *s;
  return std::unexpected(fmt::format("invalid type: {}, expected a string", v->found().text()));
}

std::expected<std::int64_t, std::string> int_of(const Content* args, std::string_view name) {
  const Content* v = args ? member(*args, name) : nullptr;
  if (v == nullptr) return std::unexpected(fmt::format("missing field `{}`", name));
  if (const auto* i = std::get_if<std::int64_t>(&v->node)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&v->node)) {
    if (*u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(*u);
  }
  return std::unexpected(fmt::format("invalid value for `{}`, expected i64", name));
}

std::expected<std::uint64_t, std::string> uint_of(const Content* args, std::string_view name) {
  const Content* v = args ? member(*args, name) : nullptr;
  if (v == nullptr) return std::unexpected(fmt::format("missing field `{}`", name));
  if (const auto* u = std::get_if<std::uint64_t>(&v->node)) return *u;
  if (const auto* i = std::get_if<std::int64_t>(&v->node); i && *i >= 0) return static_cast<std::uint64_t>(*i);
  return std::unexpected(fmt::format("invalid value for `{}`, expected u64", name));
}

std::expected<bool, std::string> bool_of(const Content* args, std::string_view name) {
  const Content* v = args ? member(*args, name) : nullptr;
  if (v == nullptr) return std::unexpected(fmt::format("missing field `{}`", name));
  if (const auto* b = std::get_if<bool>(&v->node)) return *b;
  return std::unexpected(fmt::format("invalid type: {}, expected a boolean", v->found().text()));
}

using UnitMaker = Command (*)();
template <std::size_t... I>
constexpr std::array<UnitMaker, sizeof...(I)> make_unit_makers(std::index_sequence<I...>) {
  return {[]() -> UnitMaker {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, CommandArgs>, NoArgs>) {
      return [] { return Command::make<static_cast<CommandKind>(I)>(); };
    } else {
      return nullptr;
    }
  }()...};
}
// A maker for each kind without arguments.
constexpr auto unit_makers = make_unit_makers(std::make_index_sequence<command_kind_count>{});

}  // namespace

std::expected<ReadRequest, std::string> command_from_text(std::string_view text) {
  auto doc = json::content_from_text(text);
  if (!doc) return std::unexpected(doc.error().text());
  const Content* name = member(*doc, "command");
  const auto* kind_name = name ? std::get_if<std::string>(&name->node) : nullptr;
  if (kind_name == nullptr) return std::unexpected(std::string("missing field `command`"));
  const Content* args = member(*doc, "args");
  std::size_t index = command_kind_count;
  for (std::size_t i = 0; i < command_kind_count; ++i) {
    if (command_names[i] == *kind_name) index = i;
  }
  if (index == command_kind_count) return std::unexpected(fmt::format("unknown variant `{}`", *kind_name));
  const auto kind = static_cast<CommandKind>(index);
  auto fail = [](std::string m) { return std::unexpected(std::move(m)); };
  switch (kind) {
    case CommandKind::ping: {
      auto token = text_of(args, "token");
      if (!token) return fail(token.error());
      return ReadRequest{Command::make<CommandKind::ping>({*token}), {}};
    }
    case CommandKind::describe_table: {
      auto table = text_of(args, "table");
      if (!table) return fail(table.error());
      return ReadRequest{Command::make<CommandKind::describe_table>({*table}), {}};
    }
    case CommandKind::rename_database: {
      auto n = text_of(args, "display_name");
      if (!n) return fail(n.error());
      return ReadRequest{Command::make<CommandKind::rename_database>({*n}), {}};
    }
    case CommandKind::set_share_on_open: {
      auto on = bool_of(args, "on");
      if (!on) return fail(on.error());
      return ReadRequest{Command::make<CommandKind::set_share_on_open>({*on}), {}};
    }
    case CommandKind::catch_up: {
      auto seen = uint_of(args, "seen");
      if (!seen) return fail(seen.error());
      return ReadRequest{Command::make<CommandKind::catch_up>({*seen}), {}};
    }
    case CommandKind::lock_record:
    case CommandKind::unlock_record: {
      auto table = text_of(args, "table");
      if (!table) return fail(table.error());
      auto id = int_of(args, "id");
      if (!id) return fail(id.error());
      if (kind == CommandKind::lock_record) {
        return ReadRequest{Command::make<CommandKind::lock_record>({*table, *id}), {}};
      }
      return ReadRequest{Command::make<CommandKind::unlock_record>({*table, *id}), {}};
    }
    case CommandKind::enter_maintenance: {
      auto force = bool_of(args, "force");
      if (!force) return fail(force.error());
      return ReadRequest{Command::make<CommandKind::enter_maintenance>(), {*force}};
    }
    default:
      break;
  }
  if (command_is_unit(kind)) return ReadRequest{unit_makers[index](), {}};
  return std::unexpected(fmt::format("the arguments of `{}` cannot be read by this version of the engine yet", *kind_name));
}

}  // namespace velk::core
