// What a command's members ask of a host beyond the command itself, as facts over the command's
// written form: each says where a member lies and what it must hold to need a later host. The
// engine reads them here; tools/command_types prints them for the page's engine, which reads them
// the same way.
//
// A path is members joined by ".": "*" takes each element of a list, "~" the step an only_if
// carries (and the one that carries, down to a step that carries none), and "[key=a|b]" goes on
// only where the value's `key` is one of those texts (or `true`). A test is one of:
//   given             the value is there and not null
//   true              the value is true
//   items:N           a list of at least N elements
//   variable_name     a text that names a variable: it starts "_var_"
//   other_than:X      given and not the text X
//   one_of:A|B        one of those texts
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "core/compat/command_since.hpp"
#include "core/compat/desk_version.hpp"
#include "core/json/content.hpp"
#include "core/protocol/catalogue/design_rows.hpp"
#include "core/protocol/catalogue/field_rows.hpp"
#include "core/protocol/catalogue/macro_rows.hpp"
#include "core/protocol/catalogue/record_rows.hpp"
#include "core/protocol/catalogue/report_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/protocol/command.hpp"

namespace velk::core::compat {

struct MemberNeed {
  std::string_view path;
  std::string_view test;
  DeskVersion version;
};

// Needs that hold under one place of one command's arguments.
struct NeedPlace {
  CommandKind command;
  std::string_view place;  // the path of the place, "" for the arguments themselves
  std::span<const MemberNeed> needs;
};

namespace member_needs {
using namespace versions;

// Under a list of macro steps.
inline constexpr std::array steps{
    MemberNeed{"*.[step=only_if].variable_step", "given", v1_7_4},
    MemberNeed{"*.[step=set_field|fill_field].field", "variable_name", v1_7_4},
    MemberNeed{"*.~.[step=show_form].grid", "given", v1_7_3},
    MemberNeed{"*.~.[step=open_table].app", "given", v1_7_2},
    MemberNeed{"*.~.[step=open_table]", "given", v1_7_0},
    MemberNeed{"*.~.[step=find_again]", "given", v1_7_0},
    MemberNeed{"*.~.[step=show_related].form", "given", v1_7_0},
};
// Under a report's layout.
inline constexpr std::array layout{
    MemberNeed{"[layout=crosstab].more", "items:4", v1_7_1},
    MemberNeed{"[layout=crosstab].[side_by_side=true].more", "items:1", v1_7_1},
    MemberNeed{"[layout=crosstab].last_columns", "given", v1_7_1},
    MemberNeed{"[layout=crosstab].shade_total_rows", "given", v1_7_1},
    MemberNeed{"[layout=crosstab].row_totals", "other_than:total", v1_7_1},
    MemberNeed{"[layout=crosstab].cell.shade", "given", v1_7_1},
    MemberNeed{"[layout=crosstab].more.*.shade", "given", v1_7_1},
    MemberNeed{"[layout=crosstab].more", "items:1", v1_7_0},
    MemberNeed{"[layout=crosstab].down_inner", "items:1", v1_6_0},
    MemberNeed{"[layout=crosstab].across_inner", "items:1", v1_6_0},
};
// Under a form: a text item showing a variable, and fields shown through a relationship.
inline constexpr std::array shown_variable{MemberNeed{"items.*.[item=text].variable", "given", v1_7_4}};
inline constexpr std::array related_fields{
    MemberNeed{"items.*.[item=field].via", "given", v1_7_0},
    MemberNeed{"items.*.[item=field].[several=true].via", "given", v1_7_2},
};
// Under a field type.
inline constexpr std::array currency{MemberNeed{"[kind=decimal].currency", "given", v1_7_0}};
inline constexpr std::array counts{MemberNeed{"counts", "given", v1_7_4}};
inline constexpr std::array columns{MemberNeed{"columns", "given", v1_7_3}};
inline constexpr std::array found{MemberNeed{"found", "given", v1_7_0}};
inline constexpr std::array every_record{MemberNeed{"every_record", "true", v1_7_2}};
// An older host would read past either member: commit what strands records without a word, or
// make for good a commit that was only to be tried. Both came after builds that already said
// 1.7.5, so only a host that says 1.7.6 is known to read them.
inline constexpr std::array commit_members{MemberNeed{"refuse_stranding", "true", v1_7_6},
                                           MemberNeed{"rehearse", "true", v1_7_6}};
inline constexpr std::array macro_key{MemberNeed{"key", "one_of:F1|F5|F7|F10", v1_7_2}};
inline constexpr std::array one_of_rule{
    MemberNeed{"from", "given", v1_7_0},
    MemberNeed{"several", "true", v1_5_0},
};
}  // namespace member_needs

inline constexpr std::array need_places{
    NeedPlace{kinds::set_field_default, "", member_needs::counts},
    NeedPlace{kinds::commit_edit, "", member_needs::commit_members},
    NeedPlace{kinds::export_csv, "", member_needs::columns},
    NeedPlace{kinds::export_csv_text, "", member_needs::columns},
    NeedPlace{kinds::save_form, "form.items.*.[item=button].steps", member_needs::steps},
    NeedPlace{kinds::save_form, "form", member_needs::shown_variable},
    NeedPlace{kinds::save_form, "form", member_needs::related_fields},
    NeedPlace{kinds::save_macro, "macro.steps", member_needs::steps},
    NeedPlace{kinds::save_macro, "macro", member_needs::macro_key},
    NeedPlace{kinds::save_report, "report.layout", member_needs::layout},
    NeedPlace{kinds::save_report, "report", member_needs::every_record},
    NeedPlace{kinds::save_report, "report.layout.[layout=certificate].form.items.*.[item=button].steps",
              member_needs::steps},
    NeedPlace{kinds::save_report, "report.layout.[layout=certificate].form", member_needs::shown_variable},
    NeedPlace{kinds::run_report, "report.layout", member_needs::layout},
    NeedPlace{kinds::run_report, "", member_needs::found},
    NeedPlace{kinds::run_report, "report.layout.[layout=certificate].form.items.*.[item=button].steps",
              member_needs::steps},
    NeedPlace{kinds::set_field_rules, "rules.*.[rule=one_of]", member_needs::one_of_rule},
    NeedPlace{kinds::add_field, "field.field_type", member_needs::currency},
    NeedPlace{kinds::check_field_type, "field_type", member_needs::currency},
    NeedPlace{kinds::change_field_type, "field_type", member_needs::currency},
    NeedPlace{kinds::create_table, "fields.*.field_type", member_needs::currency},
};

namespace member_needs {

constexpr bool is_name(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|')) {
      return false;
    }
  }
  return true;
}

// A path of members, "*", "~" and "[key=value|value]", each a name of letters, digits and "_".
constexpr bool is_path(std::string_view path) {
  if (path.empty()) return true;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t dot = std::min(path.find('.', at), path.size());
    const std::string_view segment = path.substr(at, dot - at);
    if (segment.starts_with('[')) {
      const std::size_t eq = segment.find('=');
      if (!segment.ends_with(']') || eq == std::string_view::npos) return false;
      if (!is_name(segment.substr(1, eq - 1)) || !is_name(segment.substr(eq + 1, segment.size() - eq - 2))) {
        return false;
      }
    } else if (segment != "*" && segment != "~" && (!is_name(segment) || segment.contains('|'))) {
      return false;
    }
    at = dot + 1;
  }
  return true;
}

constexpr bool is_test(std::string_view test) {
  if (test == "given" || test == "true" || test == "variable_name") return true;
  if (test.starts_with("items:")) {
    const std::string_view n = test.substr(6);
    return !n.empty() && n.find_first_not_of("0123456789") == std::string_view::npos;
  }
  if (test.starts_with("other_than:")) return is_name(test.substr(11));
  if (test.starts_with("one_of:")) return is_name(test.substr(7));
  return false;
}

constexpr bool well_formed() {
  for (const NeedPlace& place : need_places) {
    if (!is_path(place.place)) return false;
    for (const MemberNeed& need : place.needs) {
      if (need.path.empty() || !is_path(need.path) || !is_test(need.test)) return false;
    }
  }
  return true;
}
static_assert(well_formed(), "a member need's path or test is not one the readers know");

// The latest version a member asks for.
constexpr DeskVersion newest_member_need() {
  DeskVersion newest = v1_4_1;
  for (const NeedPlace& place : need_places) {
    for (const MemberNeed& need : place.needs) newest = std::max(newest, need.version);
  }
  return newest;
}
static_assert(newest_member_need() <= program,
              "a member asks for a later version than this program's own: raise it in CMakeLists.txt");

// The latest version any command or member asks for: a host at least this new is sent everything.
DeskVersion newest();

}  // namespace member_needs

constexpr bool has_member_needs(CommandKind command) {
  for (const NeedPlace& place : need_places) {
    if (place.command == command) return true;
  }
  return false;
}

// Whether one fact of a place holds somewhere in a command's written arguments.
bool need_holds(const NeedPlace& place, const MemberNeed& need, const json::Content& args);

// What the members of a command's arguments, in their written form, ask beyond the command itself.
DeskVersion members_need(CommandKind command, const json::Content& args);

}  // namespace velk::core::compat
