// Debug texts of commands, answers and errors, built from the records' descriptors.
#include "core/protocol/protocol_debug_text.hpp"

#include "core/json/debug_text.hpp"
#include "core/protocol/command_args.hpp"
#include "core/value/command_error_json.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"

namespace velk::core::json {
using namespace protocol;

// A cell value shows its JSON form.
template <>
struct DebugText<Value> {
  static void append(std::string& out, const Value& v) {
    out += "Value(";
    out += to_text(v);
    out += ')';
  }
};

}  // namespace velk::core::json

namespace velk::core::protocol {

std::string debug_text(const Command& c) {
  std::string out = "Command::";
  std::visit(
      [&](const auto& args) {
        using A = std::remove_cvref_t<decltype(args)>;
        if constexpr (std::is_same_v<A, NoArgs>) {
          out += command_variant_name(c.kind());
        } else {
          json::debug_members(out, command_variant_name(c.kind()), args, json::desc_of<A>.members);
        }
      },
      all_args(c));
  return out;
}

std::string debug_text(const Response& r) {
  std::string out = "Response::";
  out += response_variant_names[static_cast<std::size_t>(r.kind())];
  std::visit(
      [&](const auto& data) {
        using D = std::remove_cvref_t<decltype(data)>;
        if constexpr (!std::is_same_v<D, NoData>) {
          out += '(';
          json::debug_append(out, data);
          out += ')';
        }
      },
      r.all_data());
  return out;
}

std::string debug_text(const CommandError& e) {
  std::string out = "CommandError::";
  std::visit(
      [&](const auto& payload) {
        using P = std::remove_cvref_t<decltype(payload)>;
        json::debug_members(out, command_error_variant_names[e.kind.index()], payload, json::desc_of<P>.members);
      },
      e.kind);
  return out;
}

}  // namespace velk::core::protocol
