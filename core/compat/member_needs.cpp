// member_needs: the facts of what later members ask, read over a command's written arguments.
#include "core/compat/member_needs.hpp"

#include <algorithm>
#include <charconv>

#include "core/json/parsed_value.hpp"

namespace velk::core::compat {
namespace {

using json::Content;

const std::string* text_of(const Content* value) {
  return value == nullptr ? nullptr : std::get_if<std::string>(&value->node);
}

bool is_true(const Content* value) {
  const bool* b = value == nullptr ? nullptr : std::get_if<bool>(&value->node);
  return b != nullptr && *b;
}

// Whether the value is one of "a|b|c": a text among them, or true where "true" is.
bool one_of(const Content* value, std::string_view choices) {
  for (std::size_t at = 0; at <= choices.size();) {
    const std::size_t bar = std::min(choices.find('|', at), choices.size());
    const std::string_view choice = choices.substr(at, bar - at);
    if (const std::string* text = text_of(value); text != nullptr && *text == choice) return true;
    if (choice == "true" && is_true(value)) return true;
    at = bar + 1;
  }
  return false;
}

bool holds(const Content& value, std::string_view test) {
  if (test == "given") return !value.is_null();
  if (test == "true") return is_true(&value);
  if (test == "variable_name") {
    const std::string* text = text_of(&value);
    return text != nullptr && text->size() > 4 && text->starts_with("_var_");
  }
  if (test.starts_with("items:")) {
    std::size_t least = 0;
    std::from_chars(test.data() + 6, test.data() + test.size(), least);
    const auto* list = std::get_if<Content::Seq>(&value.node);
    return list != nullptr && list->size() >= least;
  }
  if (test.starts_with("other_than:")) {
    const std::string* text = text_of(&value);
    return !value.is_null() && (text == nullptr || *text != test.substr(11));
  }
  if (test.starts_with("one_of:")) return one_of(&value, test.substr(7));
  return false;
}

// Calls `reached` with each value the path leads to from `at`.
template <class F>
void walk(const Content& at, std::string_view path, F& reached) {
  if (path.empty()) return reached(at);
  const std::size_t dot = path.find('.');
  const std::string_view segment = path.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  if (segment == "*") {
    if (const auto* list = std::get_if<Content::Seq>(&at.node)) {
      for (const Content& element : *list) walk(element, rest, reached);
    }
  } else if (segment == "~") {
    const Content* step = &at;
    while (true) {
      const std::string* kind = text_of(json::member_of(*step, "step"));
      const Content* carried = json::member_of(*step, "variable_step");
      if (kind == nullptr || *kind != "only_if" || carried == nullptr || carried->is_null()) break;
      step = carried;
    }
    walk(*step, rest, reached);
  } else if (segment.starts_with('[')) {
    const std::size_t eq = segment.find('=');
    const Content* key = json::member_of(at, segment.substr(1, eq - 1));
    if (one_of(key, segment.substr(eq + 1, segment.size() - eq - 2))) walk(at, rest, reached);
  } else if (const Content* member = json::member_of(at, segment)) {
    walk(*member, rest, reached);
  }
}

}  // namespace

bool need_holds(const NeedPlace& place, const MemberNeed& need, const json::Content& args) {
  bool held = false;
  auto reached = [&](const Content& value) { held = held || holds(value, need.test); };
  auto at_place = [&](const Content& here) { walk(here, need.path, reached); };
  walk(args, place.place, at_place);
  return held;
}

DeskVersion members_need(CommandKind command, const json::Content& args) {
  DeskVersion need = versions::v1_4_1;
  for (const NeedPlace& place : need_places) {
    if (place.command != command) continue;
    for (const MemberNeed& member : place.needs) {
      if (member.version > need && need_holds(place, member, args)) need = member.version;
    }
  }
  return need;
}

DeskVersion member_needs::newest() {
  static constexpr DeskVersion members = member_needs::newest_member_need();
  return std::max(members, newest_command_since());
}

}  // namespace velk::core::compat
