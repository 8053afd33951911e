// Checked reading of command arguments sent by the page.
#include "shell/bridge/call_arguments.hpp"

#include <fmt/format.h>

#include <cstdint>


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

bool fits(ArgType type, const Json& v) {
  switch (type) {
    case ArgType::text: return v.is_string();
    case ArgType::number: return v.is_number();
    case ArgType::integer:
      // nlohmann counts unsigned numbers as integers too; those beyond signed 64 bits do not fit.
      if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
      if (v.is_number_integer()) return true;
      // The page's numbers are doubles: a whole double within range is a whole number.
      if (v.is_number_float()) {
        const double d = v.get<double>();
        return d >= -9.2233720368547758e18 && d < 9.2233720368547758e18 &&
               d == static_cast<double>(static_cast<std::int64_t>(d));
      }
      return false;
    case ArgType::boolean: return v.is_boolean();
    case ArgType::text_list:
      if (!v.is_array()) return false;
      for (const Json& item : v) {
        if (!item.is_string()) return false;
      }
      return true;
    case ArgType::record: return v.is_object();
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

const Json& CallArgs::value(std::string_view parameter) const {
  static const Json null_value;
  auto it = values_.find(parameter);
  return it == values_.end() ? null_value : it->second;
}

const std::string& CallArgs::text(std::string_view parameter) const {
  return value(parameter).get_ref<const std::string&>();
}

std::optional<std::string> CallArgs::optional_text(std::string_view parameter) const {
  const Json& v = value(parameter);
  if (v.is_null()) return std::nullopt;
  return v.get<std::string>();
}

double CallArgs::number(std::string_view parameter) const { return value(parameter).get<double>(); }

std::int64_t CallArgs::integer(std::string_view parameter) const {
  const Json& v = value(parameter);
  if (v.is_number_float()) return static_cast<std::int64_t>(v.get<double>());
  return v.get<std::int64_t>();
}

bool CallArgs::boolean(std::string_view parameter) const { return value(parameter).get<bool>(); }

std::vector<std::string> CallArgs::text_list(std::string_view parameter) const {
  return value(parameter).get<std::vector<std::string>>();
}

std::expected<CallArgs, std::string> read_call_args(const WindowCommand& listed, const Json& arguments) {
  if (!arguments.is_null() && !arguments.is_object()) {
    return std::unexpected(
        fmt::format("the command {} was called with arguments that are not a JSON object", listed.name));
  }
  CallArgs args;
  for (const WindowParameter& arg : listed.args) {
    const std::string key = camel_case_key(arg.parameter);
    const Json* found = nullptr;
    if (arguments.is_object()) {
      if (auto it = arguments.find(key); it != arguments.end()) found = &*it;
    }
    if (arg.type == ArgType::record && !arg.optional) {
      if (found == nullptr) {
        return std::unexpected(invalid_args_text(
            listed.name, key, fmt::format("command {} missing required key {}", listed.name, key)));
      }
      args.values_.emplace(std::string(arg.parameter), *found);
      continue;
    }
    if (found == nullptr || found->is_null()) {
      if (arg.optional) {
        args.values_.emplace(std::string(arg.parameter), Json());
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
