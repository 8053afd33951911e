// The package parts and number formats shared by the xlsx and xlsb readers.
#include "import/sheet/ooxml_parts.hpp"

#include <cstdint>
#include <optional>

#include "core/json/code_point_text.hpp"
#include "import/sheet/workbook_reader.hpp"

namespace velk::import::ooxml {
namespace {

std::string rels_of(const std::string& part) {
  const auto slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

// The UTF-16 unit of the escape at `at` ("_x" four hex digits "_"), if one starts there.
std::optional<std::uint32_t> escaped_unit(std::string_view text, std::size_t at) {
  constexpr std::size_t length = 7;
  if (at + length > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') return std::nullopt;
  std::uint32_t unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  return unit;
}

}  // namespace

std::string unescaped_text(std::string text) {
  std::size_t at = text.find("_x");
  if (at == std::string::npos) return text;
  std::string out(text, 0, at);
  while (at < text.size()) {
    const auto unit = escaped_unit(text, at);
    if (!unit) {
      out.push_back(text[at++]);
      continue;
    }
    at += 7;
    std::uint32_t code = *unit;
    if (code >= 0xD800 && code <= 0xDBFF) {
      const auto low = escaped_unit(text, at);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        at += 7;
      } else {
        code = 0xFFFD;
      }
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    core::json::append_utf8(out, code);
  }
  return out;
}

std::string_view local(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(pugi::xml_node node, std::string_view name) {
  for (auto c : node.children())
    if (local(c.name()) == name) return c;
  return {};
}

pugi::xml_attribute attribute(pugi::xml_node node, std::string_view name) {
  for (auto a : node.attributes())
    if (local(a.name()) == name) return a;
  return {};
}

ImportResult<pugi::xml_document> parse(const ZipArchive& zip, const std::string& part) {
  auto bytes = zip.read(part, most_part_bytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  pugi::xml_document doc;
  const auto result = doc.load_buffer(bytes->data(), bytes->size(), pugi::parse_default & ~pugi::parse_doctype);
  if (!result)
    return std::unexpected(
        damaged_part(part, "it is not well-formed XML", std::string("pugixml: ") + result.description()));
  return doc;
}

std::string resolve(const std::string& base, const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  std::string folder = base.substr(0, base.rfind('/') + 1);
  std::string rest = target;
  while (rest.starts_with("../")) {
    rest = rest.substr(3);
    if (!folder.empty()) folder.pop_back();
    folder = folder.substr(0, folder.rfind('/') + 1);
  }
  return folder + rest;
}

ImportResult<Relationships> relationships_of(const ZipArchive& zip, const std::string& part) {
  Relationships out;
  const std::string rels = part.empty() ? "_rels/.rels" : rels_of(part);
  if (!zip.has(rels)) return out;
  auto doc = parse(zip, rels);
  if (!doc) return std::unexpected(std::move(doc.error()));
  for (auto r : doc->document_element().children()) {
    if (local(r.name()) != "Relationship") continue;
    out[attribute(r, "Id").value()] = {attribute(r, "Type").value(), resolve(part, attribute(r, "Target").value())};
  }
  return out;
}

ImportResult<std::string> main_part(const ZipArchive& zip, const std::string& fallback) {
  auto rels = relationships_of(zip, "");
  if (!rels) return std::unexpected(std::move(rels.error()));
  std::string found = fallback;
  for (const auto& [id, target] : *rels) {
    if (std::string_view(target.first).ends_with("/officeDocument")) found = target.second;
  }
  return found;
}

DateFormat builtin_format(int id) {
  // 18 to 21, 32 to 35, 45 and 47 show a time of day alone; the rest of these a day too.
  const bool time_alone = (id >= 18 && id <= 21) || (id >= 32 && id <= 35) || id == 45 || id == 47;
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58) || id == 45 || id == 47)
    return {true, false, !time_alone};
  if (id == 46) return {true, true, false};
  return {};
}

DateFormat custom_format(std::string_view code) {
  DateFormat out;
  bool quoted = false;
  // The runs of letters that show a part, one letter each ("yyyy-mm-dd h:mm" is y m d h m): an m
  // run is the minutes after an h or before an s, otherwise the month.
  std::string parts;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // AM/PM and A/P say which half of the day; their letters show no part.
    if (!quoted && (lower(c) == 'a')) {
      std::string rest;
      for (std::size_t k = i; k < code.size() && k < i + 5; ++k) rest += lower(code[k]);
      if (rest.starts_with("am/pm")) {
        i += 4;
        continue;
      }
      if (rest.starts_with("a/p")) {
        i += 2;
        continue;
      }
    }
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      const auto end = code.find(']', i);
      if (end == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, end - i - 1);
      if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' ||
                              inside[0] == 's' || inside[0] == 'S')) {
        out.date = true;
        out.duration = true;
        parts += lower(inside[0]);
      }
      i = end;
      continue;
    }
    if (c == ';') break;  // only the first section decides
    const char l = lower(c);
    if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') {
      out.date = true;
      if (parts.empty() || parts.back() != l || (i > 0 && lower(code[i - 1]) != l)) parts += l;
    }
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const char part = parts[k];
    const bool minutes =
        part == 'm' && ((k > 0 && parts[k - 1] == 'h') || (k + 1 < parts.size() && parts[k + 1] == 's'));
    if (part == 'y' || part == 'd' || (part == 'm' && !minutes)) out.day = true;
  }
  return out;
}

RawCell number_cell(double number, DateFormat format, bool date_1904) {
  if (!format.date) return raw_cell::Float{number};
  if (format.duration) return raw_cell::Serial{number, true};
  // A serial from 0 up to 1 is a time of day: in the 1900 system day 0 is none, and a date format
  // would make it a plainly wrong 0 January 1900. In the 1904 system it is 1 January 1904, a day as
  // real as the next, so there the format decides: a date format shows that day, a time format a
  // time of day. Below 0 the 1904 system still counts days (before 1904).
  const bool first_day_of_1904 = date_1904 && format.day;
  if (number < 1 && !first_day_of_1904 && (number >= 0 || !date_1904)) return raw_cell::Serial{number, false};
  if (date_1904) return raw_cell::Serial{number + 1462.0, false};
  // The 1900 system counts a 29 February 1900 that never was: the days before it are one off.
  return raw_cell::Serial{number < 60 ? number + 1 : number, false};
}

}  // namespace velk::import::ooxml
