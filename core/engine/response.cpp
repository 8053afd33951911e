// Writing answers and refusals as compact JSON text.
#include "core/engine/response.hpp"

#include <fmt/format.h>

#include "core/json/json.hpp"
#include "core/value/overload.hpp"

namespace velk::core {
namespace {

void key(std::string& out, std::string_view k) {
  out += json::to_text(std::string(k));
  out += ':';
}

void text(std::string& out, const std::string& s) { out += json::to_text(s); }

void write_said(std::string& out, const std::optional<Said>& said) {
  if (!said) {
    out += "null";
    return;
  }
  out += '{';
  key(out, "key");
  text(out, said->key);
  out += ',';
  key(out, "params");
  out += '{';
  bool first = true;
  for (const auto& [k, v] : said->params) {
    if (!first) out += ',';
    first = false;
    key(out, k);
    text(out, v);
  }
  out += "}}";
}

void write_at(std::string& out, const std::optional<std::uint64_t>& at) {
  out += at ? std::to_string(*at) : std::string("null");
}

void write_summary(std::string& out, const EngineTableSummary& s) {
  out += '{';
  key(out, "ident");
  text(out, s.ident);
  out += ',';
  key(out, "display_name");
  text(out, s.display_name);
  out += ',';
  key(out, "field_count");
  out += std::to_string(s.field_count);
  out += ',';
  key(out, "folder");
  out += json::to_text(s.folder);
  out += '}';
}

void write_field(std::string& out, const EngineField& f) {
  out += '{';
  key(out, "ident");
  text(out, f.ident);
  out += ',';
  key(out, "display_name");
  text(out, f.display_name);
  out += ',';
  key(out, "field_type");
  out += f.type_json.empty() ? std::string("null") : f.type_json;  // stored by our own writer
  out += ',';
  key(out, "required");
  out += f.required ? "true" : "false";
  out += ',';
  key(out, "unique");
  out += f.unique ? "true" : "false";
  out += ',';
  key(out, "display_order");
  out += std::to_string(f.display_order);
  out += ',';
  key(out, "calculated");
  out += f.formula ? "true" : "false";
  out += ',';
  key(out, "formula");
  out += json::to_text(f.formula);
  out += ',';
  key(out, "read_only");
  out += f.read_only ? "true" : "false";
  out += '}';
}

void write_table(std::string& out, const EngineTableDef& t) {
  out += '{';
  key(out, "ident");
  text(out, t.ident);
  out += ',';
  key(out, "display_name");
  text(out, t.display_name);
  out += ',';
  key(out, "fields");
  out += '[';
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    if (i > 0) out += ',';
    write_field(out, t.fields[i]);
  }
  out += "],";
  key(out, "unique_together");
  out += json::to_text(t.unique_together);
  out += ',';
  key(out, "rights");
  out += json::to_text(t.rights);
  out += '}';
}

}  // namespace

std::string_view response_name(const Response& r) {
  static constexpr std::array<std::string_view, 8> names{"pong", "tables", "table", "lock",
                                                         "news", "maintenance", "done", "database"};
  switch (r.index()) {
    case 0: return names[0];
    case 1: return names[7];
    case 2: return names[1];
    case 3: return names[2];
    case 4: return names[3];
    case 5: return names[4];
    case 6: return names[5];
    default: return names[6];
  }
}

void write_response(const Response& r, std::string& out) {
  out += "{\"response\":";
  text(out, std::string(response_name(r)));
  if (std::holds_alternative<response::Done>(r)) {
    out += '}';
    return;
  }
  out += ",\"data\":";
  std::visit(Overload{
                 [&](const response::Pong& p) {
                   out += "{\"token\":";
                   text(out, p.token);
                   out += '}';
                 },
                 [&](const DatabaseInfo& d) { out += json::to_text(d); },
                 [&](const std::vector<EngineTableSummary>& list) {
                   out += '[';
                   for (std::size_t i = 0; i < list.size(); ++i) {
                     if (i > 0) out += ',';
                     write_summary(out, list[i]);
                   }
                   out += ']';
                 },
                 [&](const EngineTableDef& t) { write_table(out, t); },
                 [&](const Lock& l) { out += json::to_text(l); },
                 [&](const News& n) { out += json::to_text(n); },
                 [&](const MaintenanceState& m) { out += json::to_text(m); },
                 [&](const response::Done&) {},
             },
             r);
  out += '}';
}

void write_command_error(const CommandError& e, std::string& out) {
  out += "{\"error\":";
  text(out, std::string(e.name()));
  out += ",\"data\":{";
  std::visit(Overload{
                 [&](const command_error::NotFound& v) {
                   key(out, "what"); text(out, v.what); out += ',';
                   key(out, "said"); write_said(out, v.said);
                 },
                 [&](const command_error::Conflict& v) {
                   key(out, "what"); text(out, v.what); out += ',';
                   key(out, "said"); write_said(out, v.said); out += ',';
                   key(out, "at"); write_at(out, v.at);
                 },
                 [&](const command_error::Stale& v) {
                   key(out, "table"); text(out, v.table); out += ',';
                   key(out, "rows"); out += json::to_text(v.rows);
                 },
                 [&](const command_error::Invalid& v) {
                   key(out, "message"); text(out, v.message); out += ',';
                   key(out, "said"); write_said(out, v.said); out += ',';
                   key(out, "at"); write_at(out, v.at);
                 },
                 [&](const command_error::Denied& v) {
                   key(out, "action"); text(out, v.action); out += ',';
                   key(out, "said"); write_said(out, v.said);
                 },
                 [&](const command_error::Internal& v) { key(out, "message"); text(out, v.message); },
             },
             e.kind);
  out += "}}";
}

std::string response_debug_text(const Response& r) {
  return std::visit(Overload{
                        [](const response::Pong& p) { return fmt::format("Pong {{ token: {} }}", json::to_text(p.token)); },
                        [](const response::Done&) { return std::string("Done"); },
                        [&](const auto&) {
                          std::string name(response_name(r));
                          name[0] = static_cast<char>(name[0] - 'a' + 'A');
                          std::string body;
                          write_response(r, body);
                          return fmt::format("{}({})", name, body);
                        },
                    },
                    r);
}

}  // namespace velk::core
