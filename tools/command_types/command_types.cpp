// Prints the page's engine protocol types from the command table and the record descriptors: each
// command's arguments and answer, every record they hold, and the answer kind each command expects.
// The build writes the output to frontend/src/wire/generated/commands.ts.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/compat/command_since_rows.hpp"
#include "core/compat/member_needs.hpp"
#include "core/engine/rows/command_rows.hpp"
#include "core/protocol/command_catalogue.hpp"
#include "core/protocol/command_fact_rows.hpp"
#include "core/protocol/response.hpp"
#include "shell/calls/window_command_rows.hpp"
#include "tools/command_types/hand_written.hpp"
#include "tools/command_types/member_shapes.hpp"
#include "tools/command_types/ts_types.hpp"

namespace {

using namespace velk;
using velk::tools::MemberShapes;
using velk::tools::TsTypes;
namespace json = velk::core::json;

// A command's arguments: its record, named with "Args" after the command's variant where its own
// name lacks it.
template <class A>
std::string args_type(TsTypes& ts, std::string_view variant) {
  if constexpr (std::is_same_v<A, core::protocol::NoArgs>) {
    return "undefined";
  } else {
    if constexpr (json::Described<A>) {
      const std::string_view own = json::desc_of<A>.name;
      if (!own.ends_with("Args")) ts.prefer_name<A>(std::string(variant) + "Args");
    }
    return ts.type<A>();
  }
}

// A command's members in the order its record declares them, each with the shape the engine's
// reader checks and whether it must be sent: "null" for a command that takes no arguments. Asked
// after the arguments' own type, so it declares nothing new.
template <class A>
std::string command_members(MemberShapes& shapes) {
  if constexpr (std::is_same_v<A, core::protocol::NoArgs>) {
    return "null";
  } else if constexpr (requires { json::desc_of<A>.members; }) {
    return shapes.members(json::desc_of<A>.members);
  } else {
    return "[]";
  }
}

// A rights class as the page names it.
std::string class_name(core::engine::ClassKind cls) {
  using core::engine::ClassKind;
  switch (cls) {
    case ClassKind::Open: return "open";
    case ClassKind::ReadTable: return "read_table";
    case ClassKind::ChangeTable: return "change_table";
    case ClassKind::Schema: return "schema";
    case ClassKind::TypeCheck: return "type_check";
    case ClassKind::Styles: return "styles";
    case ClassKind::Administer: return "administer";
  }
  return "open";
}

std::string notice_name(core::engine::FrameNotice notice) {
  using core::engine::FrameNotice;
  switch (notice) {
    case FrameNotice::none: return "none";
    case FrameNotice::schema_changed: return "schema_changed";
    case FrameNotice::people_changed: return "people_changed";
  }
  return "none";
}

std::string finds_name(core::protocol::FindsCarried finds) {
  using core::protocol::FindsCarried;
  switch (finds) {
    case FindsCarried::none: return "none";
    case FindsCarried::find: return "find";
    case FindsCarried::saved: return "saved";
    case FindsCarried::query: return "query";
    case FindsCarried::report: return "report";
    case FindsCarried::found_and_report: return "found_and_report";
  }
  return "none";
}

std::string version_text(core::compat::DeskVersion v) {
  return "[" + std::to_string(v.major) + ", " + std::to_string(v.minor) + ", " + std::to_string(v.patch) + "]";
}

// The facts of one command's row the page's engine and its older-host checks read.
std::string command_facts_of(core::protocol::CommandKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  const core::engine::CommandRow& row = core::engine::command_table[k];
  const core::compat::DeskVersion since = core::compat::command_since_rows[k];
  const core::protocol::CommandFacts& facts = core::protocol::command_fact_rows[k];
  return "{ since: " + version_text(since) + ", held: " + (row.held ? "true" : "false") + ", notice: '" +
         notice_name(row.notice) + "', finds: '" + finds_name(facts.finds) +
         "', formula: " + (facts.formula == core::protocol::FormulaUse::table ? "true" : "false") + " }";
}

// What each command's members ask beyond the command, one entry per fact with its place's path in front.
std::string member_needs_of() {
  std::string out =
      "/** This program's version, from the one place it is written (project() in CMakeLists.txt). */\n"
      "export const programVersion: readonly [number, number, number] = " +
      version_text(core::compat::versions::program) +
      ";\n\n"
      "/** What a command's members ask of a host beyond the command itself, over its written form: where the\n"
      " * member lies (members joined by \".\"; \"*\" each element of a list; \"~\" the step an only_if carries;\n"
      " * \"[key=a|b]\" only where `key` is one of those texts, or true), the test it must pass (given, true,\n"
      " * items:N, variable_name, other_than:X, one_of:A|B) and the version that brought it. */\n"
      "export interface MemberNeed {\n"
      "  readonly path: string;\n"
      "  readonly test: string;\n"
      "  readonly since: readonly [number, number, number];\n"
      "}\n\n"
      "export const memberNeeds: {\n  readonly [K in CommandName]?: readonly MemberNeed[];\n} = {\n";
  for (std::size_t k = 0; k < core::protocol::command_kind_count; ++k) {
    const auto kind = static_cast<core::protocol::CommandKind>(k);
    std::string needs;
    for (const core::compat::NeedPlace& place : core::compat::need_places) {
      if (place.command != kind) continue;
      for (const core::compat::MemberNeed& need : place.needs) {
        const std::string path =
            place.place.empty() ? std::string(need.path) : std::string(place.place) + "." + std::string(need.path);
        needs += "    { path: '" + path + "', test: '" + std::string(need.test) +
                 "', since: " + version_text(need.version) + " },\n";
      }
    }
    if (!needs.empty())
      out += "  " + std::string(core::protocol::command_names[static_cast<std::size_t>(kind)]) + ": [\n" + needs +
             "  ],\n";
  }
  return out + "};\n";
}

// Each row's page column as written: call(wrapper, parameter, parameter = default, ...), by_hand or none.
#define VELK_PAGE(name, number, variant, args, answer, rights, notice, since, desk, formula, snapshot, finds, page, \
                  handler)                                                                                          \
  {core::protocol::kinds::name, std::string_view{#page}},
constexpr std::array page_columns =
    core::protocol::in_kind_order<std::string_view>({VELK_COMMAND_CATALOGUE(VELK_PAGE)});
#undef VELK_PAGE

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// One typed call of the page's engine client for a row whose page column is call(...): its
// parameters are the argument record's members in the column's order, each typed as that member
// and with the column's default where it gives one. An empty text for by_hand and none.
std::string page_call(std::string_view name, std::string_view column) {
  if (!column.starts_with("call(") || !column.ends_with(")")) return {};
  column = column.substr(5, column.size() - 6);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= column.size();) {
    const std::size_t comma = std::min(column.find(',', at), column.size());
    parts.push_back(trimmed(column.substr(at, comma - at)));
    at = comma + 1;
  }
  const std::string n(name);
  std::string params;
  std::string members;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t eq = parts[i].find('=');
    const std::string member = trimmed(std::string_view(parts[i]).substr(0, eq));
    params += (i > 1 ? ", " : "") + member + ": ArgsOf<'" + n + "'>['" + member + "']" +
              (eq == std::string::npos ? "" : " = " + trimmed(std::string_view(parts[i]).substr(eq + 1)));
    members += (i > 1 ? ", " : "") + member;
  }
  return "    " + parts[0] + ": (" + params + ") => call('" + n + "'" +
         (members.empty() ? "" : ", { " + members + " }") + "),\n";
}

template <class D>
std::string data_type(TsTypes& ts) {
  if constexpr (std::is_same_v<D, core::protocol::NoData>) {
    return "undefined";
  } else {
    return ts.type<D>();
  }
}

std::string print(TsTypes& ts) {
  std::string answers = "/** The data of each answer kind; `done` carries none. */\nexport interface EngineAnswers {\n";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((answers += "  " + std::string(core::protocol::response_names[I]) + ": " +
                 data_type<core::protocol::ResponseDataOf<static_cast<core::protocol::ResponseKind>(I)>>(ts) + ";\n"),
     ...);
  }(std::make_index_sequence<core::protocol::response_kind_count>{});
  answers += "}\n";

  // The records the engine writes are declared first, so a record the page also sends in a looser
  // shape keeps its own name for the written one and the sending one is named beside it.
  ts.sending(true);
  std::string commands =
      "/** Each engine command: its arguments (undefined: none) and the kind of its answer. */\n"
      "export interface EngineCommands {\n";
  std::string kinds =
      "/** The answer kind each command answers with. */\nexport const answerKinds: {\n"
      "  readonly [K in CommandName]: EngineCommands[K]['answer'];\n} = {\n";
  std::string classes =
      "/** The rights class each command's gate checks: none beyond being signed in, reading or changing the\n"
      " * table the command names, the schema, a field's type, the text styles, or accounts and devices. */\n"
      "export type CommandClass = 'open' | 'read_table' | 'change_table' | 'schema' | 'type_check' | 'styles' | 'administer';\n\n"
      "export const commandClasses: {\n  readonly [K in CommandName]: CommandClass;\n} = {\n";
  std::string facts =
      "/** What the frame publishes after a command's success; handlers publish their own notices besides. */\n"
      "export type FrameNotice = 'none' | 'schema_changed' | 'people_changed';\n\n"
      "/** The finds a command's arguments carry: an optional `find`, the find being saved, its query's, its\n"
      " * report's own, or its `found` set and then its report's own. */\n"
      "export type FindsCarried = 'none' | 'find' | 'saved' | 'query' | 'report' | 'found_and_report';\n\n"
      "/** The facts of each command's row: the version that brought it (no older host is sent it), whether it\n"
      " * is held back while someone else has the database closed for maintenance, what the frame publishes\n"
      " * after it, the finds it carries, and whether it compiles a formula over its `table`. */\n"
      "export interface CommandFacts {\n"
      "  readonly since: readonly [number, number, number];\n"
      "  readonly held: boolean;\n"
      "  readonly notice: FrameNotice;\n"
      "  readonly finds: FindsCarried;\n"
      "  readonly formula: boolean;\n"
      "}\n\n"
      "export const commandFacts: {\n  readonly [K in CommandName]: CommandFacts;\n} = {\n";
  std::string calls =
      "/** The engine client's call of one command, its arguments and answer typed by the command table. */\n"
      "export type EngineCall = <K extends CommandName>(\n"
      "  command: K,\n"
      "  ...args: ArgsOf<K> extends undefined ? [] : [args: ArgsOf<K>]\n"
      ") => Promise<AnswerOf<K>>;\n\n"
      "/** The engine client's named calls, one per command whose row names one, its parameters the command's\n"
      " * members in the row's order. */\n"
      "export function engineCalls(call: EngineCall) {\n  return {\n";
  MemberShapes shapes(ts);
  std::string members =
      "/** Each command's members in the order its record declares them: the shape the engine's reader checks\n"
      " * it against and whether it must be sent (null: the command takes no arguments). */\n"
      "export const commandMembers: {\n"
      "  readonly [K in CommandName]: readonly MemberRule[] | null;\n} = {\n";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&]<std::size_t K>() {
      constexpr auto kind = static_cast<core::protocol::CommandKind>(K);
      const std::string name(core::protocol::command_names[K]);
      const core::engine::CommandRow& row = core::engine::command_table[K];
      const std::string answer(core::protocol::response_name(row.answer));
      commands += "  " + name + ": { args: " +
                  args_type<core::protocol::CommandArgsOf<kind>>(ts, core::protocol::command_variant_names[K]) +
                  "; answer: '" + answer + "' };\n";
      kinds += "  " + name + ": '" + answer + "',\n";
      classes += "  " + name + ": '" + class_name(row.cls) + "',\n";
      facts += "  " + name + ": " + command_facts_of(kind) + ",\n";
      calls += page_call(name, page_columns[K]);
      members += "  " + name + ": " + command_members<core::protocol::CommandArgsOf<kind>>(shapes) + ",\n";
    };
    (one.template operator()<I>(), ...);
  }(std::make_index_sequence<core::protocol::command_kind_count>{});
  commands += "}\n";
  kinds += "};\n";
  classes += "};\n";
  facts += "};\n";
  calls += "  };\n}\n";
  members += "};\n";
  const std::string shape_types =
      "/** What the engine's reader takes for one value: text, yes/no, a number of that width, null or the\n"
      " * shape, one of the names (or, where `positions`, its place among them; `otherwise`: the name any other\n"
      " * reads as), a list, a map of text keys, or a record or tagged record of `memberRecords`; a whole\n"
      " * number or a text of one (`whole`), a form label's width, a find's criterion beside its test of\n"
      " * `memberRecords`; anything, for `any`. */\n"
      "export type MemberShape =\n"
      "  | 'text' | 'boolean' | 'any' | 'u8' | 'u16' | 'u32' | 'u64' | 'usize' | 'i8' | 'i16' | 'i32' | 'i64' | 'f32' | 'f64'\n"
      "  | 'whole' | 'label_width'\n"
      "  | { nullable: MemberShape } | { names: readonly string[]; positions?: true; otherwise?: string }\n"
      "  | { list: MemberShape } | { map: MemberShape } | { record: number } | { tagged: number } | { adjacent: number }\n"
      "  | { criterion: number };\n\n"
      "/** One member of a record: its name, its shape, whether it must be sent; true last where it may\n"
      " * be left out of an object but not from the end of the record's array form. */\n"
      "export type MemberRule = readonly [string, MemberShape, boolean, true?];\n\n"
      "/** A record as its reader names it, with its members; or an internally tagged one, its tag among\n"
      " * the members of its variants (null: a variant with none the reader checks); or an adjacently\n"
      " * tagged one, its tag beside its content (null: a variant without one), each variant with the\n"
      " * name a refusal gives it. */\n"
      "export type MemberRecord =\n"
      "  | { kind: 'record'; name: string; members: readonly MemberRule[] }\n"
      "  | { kind: 'tagged'; name: string; tag: string; variants: readonly (readonly [string, MemberShape | null])[] }\n"
      "  | { kind: 'adjacent'; name: string; tag: string; content: string;\n"
      "      variants: readonly (readonly [string, MemberShape | null, string])[] };\n\n";
  members +=
      "\n/** The records the shapes of `commandMembers` name by their place. */\n"
      "export const memberRecords: readonly MemberRecord[] = " +
      shapes.table() + ";\n";

  std::string out =
      "// The engine protocol's types, printed by tools/command_types from the command table and the record\n"
      "// descriptors. Do not edit: the build writes this file again.\n"
      "import type { Json } from '../json';\n\n"
      "/** A whole number received from the back end: a number when safe, else exact as BigInt. */\n"
      "export type Whole = number | bigint;\n\n";
  for (const std::string& d : ts.declarations()) out += d + "\n";
  out += answers + "\n" + commands + "\n";
  out += "export type CommandName = keyof EngineCommands;\n";
  out += "export type ArgsOf<K extends CommandName> = EngineCommands[K]['args'];\n";
  out += "export type AnswerKind = keyof EngineAnswers;\n";
  out += "export type AnswerOf<K extends CommandName> = EngineAnswers[EngineCommands[K]['answer']];\n\n";
  out +=
      "/** One engine request: a command's name and its arguments, left out for the commands that take none. */\n"
      "export type EngineCommand = {\n"
      "  [K in CommandName]: ArgsOf<K> extends undefined ? { command: K; args?: undefined } : { command: K; args: ArgsOf<K> };\n"
      "}[CommandName];\n\n";
  out +=
      "/** One engine answer: its kind and that kind's data; `done` carries none. */\n"
      "export type EngineResponse = {\n"
      "  [K in AnswerKind]: EngineAnswers[K] extends undefined ? { response: K; data?: undefined } : { response: K; data: EngineAnswers[K] };\n"
      "}[AnswerKind];\n\n";
  out += kinds + "\n" + classes + "\n" + facts + "\n" + member_needs_of() + "\n" + calls + "\n" + shape_types + members;
  return out;
}

std::string parameter_type(shell::ArgType type) {
  switch (type) {
    case shell::ArgType::text: return "string";
    case shell::ArgType::number: return "number";
    case shell::ArgType::integer: return "Whole";
    case shell::ArgType::boolean: return "boolean";
    case shell::ArgType::text_list: return "Array<string>";
    case shell::ArgType::record: return "unknown";  // read further by the command itself
  }
  return "never";
}

// The name a declaration of the printed file gives: "export type Name = ...".
std::string declared_name(const std::string& declaration) {
  for (const std::string_view lead : {"export type ", "export interface "}) {
    const std::size_t at = declaration.find(lead);
    if (at == std::string::npos) continue;
    const std::size_t from = at + lead.size();
    std::size_t end = from;
    while (end < declaration.size() &&
           (std::isalnum(static_cast<unsigned char>(declaration[end])) || declaration[end] == '_'))
      ++end;
    return declaration.substr(from, end - from);
  }
  return {};
}

// Whether `name` stands in `text` as a whole word.
bool names(const std::string& text, const std::string& name) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool starts = at == 0 || !word(text[at - 1]);
    const bool ends = at + name.size() == text.size() || !word(text[at + name.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// The page's side of the window commands: one typed call per row, arguments under camelCase keys,
// answering the row's record. The records the engine's file declares already are imported from it;
// the others are declared here.
std::string print_window_calls(TsTypes& ts) {
  const std::size_t engine_declarations = ts.declarations().size();
  std::string types =
      "/** The arguments of each window command (undefined: none). */\nexport interface WindowCommands {\n";
  std::string answers = "/** The answer of each window command. */\nexport interface WindowAnswers {\n";
  std::string calls =
      "/** One typed call per window command, over the page's bridge call. */\n"
      "export function windowCalls(call: WindowCall) {\n  return {\n";
  auto row = [&](std::string_view name, std::span<const shell::WindowParameter> parameters, const std::string& answer) {
    std::string args;
    for (const shell::WindowParameter& p : parameters) {
      args += " " + shell::camel_case_key(p.parameter) + (p.optional ? "?: " : ": ") + parameter_type(p.type) +
              (p.optional ? " | null" : "") + ";";
    }
    const std::string n(name);
    answers += "  " + n + ": " + answer + ";\n";
    // The bridge's call answers what the command's row says it does.
    const std::string answered = " as Promise<WindowAnswers['" + n + "']>";
    if (parameters.empty()) {
      types += "  " + n + ": undefined;\n";
      calls += "    " + n + ": () => call('" + n + "')" + answered + ",\n";
    } else {
      args.pop_back();
      types += "  " + n + ": {" + args + " };\n";
      calls += "    " + n + ": (args: WindowCommands['" + n + "']) => call('" + n + "', args)" + answered + ",\n";
    }
  };
#define VELK_WINDOW_ROW(name, runs, area, parameters, handler, desk, answer) \
  row(#name, shell::window_rows::parameters, ts.type<shell::window_rows::answer>());
  VELK_WINDOW_COMMANDS(VELK_WINDOW_ROW)
#undef VELK_WINDOW_ROW
  types += "}\n";
  answers += "}\n";
  calls += "  };\n}\n";

  std::string own;
  for (std::size_t i = engine_declarations; i < ts.declarations().size(); ++i) own += ts.declarations()[i] + "\n";
  const std::string body = own + types + "\n" + answers;
  std::vector<std::string> imported{"EngineResponse", "Whole"};
  for (std::size_t i = 0; i < engine_declarations; ++i) {
    const std::string declared = declared_name(ts.declarations()[i]);
    if (!declared.empty() && names(body, declared)) imported.push_back(declared);
  }
  std::sort(imported.begin(), imported.end());
  imported.erase(std::unique(imported.begin(), imported.end()), imported.end());
  std::string imports;
  for (const std::string& i : imported) {
    if (names(body, i)) imports += (imports.empty() ? "" : ", ") + i;
  }
  std::string head =
      "// The window commands' calls and answers, printed by tools/command_types from the shell's command\n"
      "// table and the answer records. Do not edit: the build writes this file again.\n";
  if (names(body, "Json")) head += "import type { Json } from '../json';\n";
  if (!imports.empty()) head += "import type { " + imports + " } from './commands';\n";
  return head + "\n" + body + "\nexport type WindowCommandName = keyof WindowCommands;\n\n" +
         "/** The bridge's call: a command's name and its arguments object. */\n"
         "export type WindowCall = (name: WindowCommandName, args?: Record<string, unknown>) => Promise<unknown>;\n\n" +
         calls;
}

// Writes the file only when its text changes, so the page is not rebuilt for nothing.
bool write_if_changed(const char* path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in && old == text) return true;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

// With two paths, writes the engine's types to the first and the window calls to the second;
// without, prints both.
int main(int argc, char** argv) {
  // One set of names for both files, so a record the engine's answers hold keeps its one name.
  TsTypes ts;
  const std::string engine = print(ts);
  ts.sending(false);  // the window answers are written by the shell
  const std::string window = print_window_calls(ts);
  if (argc < 3) {
    std::cout << engine << "\n" << window;
    return 0;
  }
  return write_if_changed(argv[1], engine) && write_if_changed(argv[2], window) ? 0 : 1;
}
