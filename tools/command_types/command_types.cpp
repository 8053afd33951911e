// Prints the page's engine protocol types from the command table and the record descriptors: each
// command's arguments and answer, every record they hold, and the answer kind each command expects.
// The build writes the output to frontend/src/engine/generated/commands.ts.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "core/engine/command_table.hpp"
#include "core/protocol/response.hpp"
#include "shell/bridge/window_command_rows.hpp"
#include "tools/command_types/hand_written.hpp"
#include "tools/command_types/ts_types.hpp"

namespace {

using namespace velk;
using velk::tools::TsTypes;
namespace json = velk::core::json;

// A command's arguments: its record, named with "Args" after the command's variant where its own
// name lacks it.
template <class A>
std::string args_type(TsTypes& ts, std::string_view variant) {
  if constexpr (std::is_same_v<A, core::NoArgs>) {
    return "undefined";
  } else {
    if constexpr (json::Described<A>) {
      const std::string_view own = json::desc_of<A>.name;
      if (!own.ends_with("Args")) ts.prefer_name<A>(std::string(variant) + "Args");
    }
    return ts.type<A>();
  }
}

template <class D>
std::string data_type(TsTypes& ts) {
  if constexpr (std::is_same_v<D, core::NoData>) {
    return "undefined";
  } else {
    return ts.type<D>();
  }
}

std::string print() {
  TsTypes ts;
  std::string answers = "/** The data of each answer kind; `done` carries none. */\nexport interface EngineAnswers {\n";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((answers += "  " + std::string(core::response_names[I]) + ": " +
                 data_type<core::ResponseDataOf<static_cast<core::ResponseKind>(I)>>(ts) + ";\n"),
     ...);
  }(std::make_index_sequence<core::response_kind_count>{});
  answers += "}\n";

  // The records the engine writes are declared first, so a record the page also sends in a looser
  // shape keeps its own name for the written one and the sending one is named beside it.
  ts.sending(true);
  std::string commands =
      "/** Each engine command: its arguments (undefined: none) and the kind of its answer. */\n"
      "export interface EngineCommands {\n";
  std::string kinds = "/** The answer kind each command answers with. */\nexport const answerKinds: {\n"
                      "  readonly [K in CommandName]: EngineCommands[K]['answer'];\n} = {\n";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto one = [&]<std::size_t K>() {
      constexpr auto kind = static_cast<core::CommandKind>(K);
      const std::string name(core::command_name(kind));
      const std::string answer(core::response_name(core::command_row(kind).answer));
      commands += "  " + name + ": { args: " + args_type<core::CommandArgsOf<kind>>(ts, core::command_variant_name(kind)) + "; answer: '" + answer +
                  "' };\n";
      kinds += "  " + name + ": '" + answer + "',\n";
    };
    (one.template operator()<I>(), ...);
  }(std::make_index_sequence<core::command_kind_count>{});
  commands += "}\n";
  kinds += "};\n";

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
  out += "/** One engine request: a command's name and its arguments, left out for the commands that take none. */\n"
         "export type EngineCommand = {\n"
         "  [K in CommandName]: ArgsOf<K> extends undefined ? { command: K; args?: undefined } : { command: K; args: ArgsOf<K> };\n"
         "}[CommandName];\n\n";
  out += "/** One engine answer: its kind and that kind's data; `done` carries none. */\n"
         "export type EngineResponse = {\n"
         "  [K in AnswerKind]: EngineAnswers[K] extends undefined ? { response: K; data?: undefined } : { response: K; data: EngineAnswers[K] };\n"
         "}[AnswerKind];\n\n";
  out += kinds;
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

// The page's side of the window commands: one typed call per row, arguments under camelCase keys.
std::string print_window_calls() {
  std::string types = "/** The arguments of each window command (undefined: none). */\nexport interface WindowCommands {\n";
  std::string calls =
      "/** One typed call per window command, over the page's bridge call. */\n"
      "export function windowCalls(call: WindowCall) {\n  return {\n";
  auto row = [&](std::string_view name, std::span<const shell::WindowParameter> parameters) {
    std::string args;
    for (const shell::WindowParameter& p : parameters) {
      args += " " + shell::camel_case_key(p.parameter) + (p.optional ? "?: " : ": ") + parameter_type(p.type) +
              (p.optional ? " | null" : "") + ";";
    }
    const std::string n(name);
    if (parameters.empty()) {
      types += "  " + n + ": undefined;\n";
      calls += "    " + n + ": () => call('" + n + "'),\n";
    } else {
      args.pop_back();
      types += "  " + n + ": {" + args + " };\n";
      calls += "    " + n + ": (args: WindowCommands['" + n + "']) => call('" + n + "', args),\n";
    }
  };
#define VELK_WINDOW_ROW(name, runs, area, parameters, handler, desk) row(#name, shell::window_rows::parameters);
  VELK_WINDOW_COMMANDS(VELK_WINDOW_ROW)
#undef VELK_WINDOW_ROW
  types += "}\n";
  calls += "  };\n}\n";
  return "// The window commands' calls, printed by tools/command_types from the shell's command table.\n"
         "// Do not edit: the build writes this file again.\n"
         "import type { Whole } from '../../engine/generated/commands';\n\n" +
         types + "\nexport type WindowCommandName = keyof WindowCommands;\n\n" +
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
  const std::string engine = print();
  const std::string window = print_window_calls();
  if (argc < 3) {
    std::cout << engine << "\n" << window;
    return 0;
  }
  return write_if_changed(argv[1], engine) && write_if_changed(argv[2], window) ? 0 : 1;
}

