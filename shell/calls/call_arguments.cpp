// Checked reading of command arguments sent by the page.
#include "shell/calls/call_arguments.hpp"

#include "core/json/path_text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "core/json/parsed_value.hpp"

namespace velk::shell {
namespace {

std::string_view expected_form(ArgType type) {
  switch (type) {
    case ArgType::text: return "text";
    case ArgType::number: return "a number";
    case ArgType::integer: return "a whole number";
    case ArgType::boolean: return "true or false";
    case ArgType::text_list: return "a list of texts";
    case ArgType::record: return "a JSON object";
  }
  return "a value";
}

using core::json::Content;

// A number of the arguments as a double, if it is one.
std::optional<double> number_of(const Content& v) {
  if (const auto* u = std::get_if<std::uint64_t>(&v.node)) return static_cast<double>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&v.node)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&v.node)) return *d;
  return std::nullopt;
}

bool fits(ArgType type, const Content& v) {
  switch (type) {
    case ArgType::text: return std::holds_alternative<std::string>(v.node);
    case ArgType::number: return number_of(v).has_value();
    case ArgType::integer:
      // Unsigned numbers beyond signed 64 bits do not fit.
      if (const auto* u = std::get_if<std::uint64_t>(&v.node)) return *u <= static_cast<std::uint64_t>(INT64_MAX);
      if (std::holds_alternative<std::int64_t>(v.node)) return true;
      // The page's numbers are doubles: a whole double within range is a whole number.
      if (const auto* f = std::get_if<double>(&v.node)) {
        const double d = *f;
        return d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 &&
               d == static_cast<double>(static_cast<std::int64_t>(d));
      }
      return false;
    case ArgType::boolean: return std::holds_alternative<bool>(v.node);
    case ArgType::text_list: {
      const auto* items = std::get_if<Content::Seq>(&v.node);
      if (items == nullptr) return false;
      for (const Content& item : *items) {
        if (!std::holds_alternative<std::string>(item.node)) return false;
      }
      return true;
    }
    case ArgType::record: return std::holds_alternative<Content::Map>(v.node);
  }
  return false;
}

// Names from the page can be anything; the message quotes at most this many bytes of one.
std::string quoted_name(std::string_view name) {
  constexpr std::size_t most = 64;
  if (name.size() <= most) return fmt::format("\"{}\"", name);
  return fmt::format("\"{}…\"", name.substr(0, most));
}

}  // namespace

const Content& CallArgs::value(std::string_view parameter) const {
  static const Content null_value;
  auto it = values_.find(parameter);
  return it == values_.end() ? null_value : it->second;
}

const std::string& CallArgs::text(std::string_view parameter) const {
  return std::get<std::string>(value(parameter).node);
}

std::optional<std::string> CallArgs::optional_text(std::string_view parameter) const {
  const Content& v = value(parameter);
  if (v.is_null()) return std::nullopt;
  return std::get<std::string>(v.node);
}

std::string CallArgs::path(std::string_view parameter) const { return core::json::path_of_text(text(parameter)); }

double CallArgs::number(std::string_view parameter) const { return number_of(value(parameter)).value_or(0); }

std::int64_t CallArgs::integer(std::string_view parameter) const {
  const Content& v = value(parameter);
  if (const auto* u = std::get_if<std::uint64_t>(&v.node)) return static_cast<std::int64_t>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&v.node)) return *i;
  return static_cast<std::int64_t>(number_of(v).value_or(0));
}

bool CallArgs::boolean(std::string_view parameter) const { return std::get<bool>(value(parameter).node); }

std::vector<std::string> CallArgs::text_list(std::string_view parameter) const {
  std::vector<std::string> texts;
  for (const Content& item : std::get<Content::Seq>(value(parameter).node))
    texts.push_back(std::get<std::string>(item.node));
  return texts;
}

velk::Expected<CallArgs, std::string> read_call_args(const WindowCommand& listed, const Content& arguments) {
  const auto* members = std::get_if<Content::Map>(&arguments.node);
  if (!arguments.is_null() && members == nullptr) {
    return std::unexpected(
        fmt::format("the command {} was called with arguments that are not a JSON object", listed.name));
  }
  CallArgs args;
  for (const WindowParameter& arg : listed.args) {
    const std::string key = camel_case_key(arg.parameter);
    const Content* found = members != nullptr ? core::json::member_of(arguments, key) : nullptr;
    if (arg.type == ArgType::record && !arg.optional) {
      if (found == nullptr) {
        return std::unexpected(
            invalid_args_text(listed.name, key, fmt::format("command {} missing required key {}", listed.name, key)));
      }
      args.values_.emplace(std::string(arg.parameter), *found);
      continue;
    }
    if (found == nullptr || found->is_null()) {
      if (arg.optional) {
        args.values_.emplace(std::string(arg.parameter), Content());
        continue;
      }
      return std::unexpected(fmt::format("the command {} needs the argument {}", listed.name, key));
    }
    if (!fits(arg.type, *found)) {
      return std::unexpected(fmt::format("the command {} was given an argument {} that is not {}", listed.name, key,
                                         expected_form(arg.type)));
    }
    args.values_.emplace(std::string(arg.parameter), *found);
  }
  return args;
}

std::string invalid_args_text(std::string_view command, std::string_view argument, std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", argument, command, reason);
}

std::string unknown_command_text(std::string_view name) {
  return fmt::format("there is no command named {}", quoted_name(name));
}

}  // namespace velk::shell
