// The kept text of a deleted record: a JSON list of the column names and a list of cells, each a
// storage-class letter and its payload, texts and blobs in hex so no byte is lost.
#include "core/data/writing/removed_record.hpp"

#include <bit>
#include <charconv>

#include "core/json/json.hpp"

namespace velk::core::data {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

std::string to_hex(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
  }
  return out;
}

std::optional<std::string> from_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>((hi << 4) | lo);
  }
  return out;
}

std::string cell_text(const SqlValue& v) {
  if (std::holds_alternative<SqlNull>(v)) return "n";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return "i" + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return "r" + std::to_string(std::bit_cast<std::uint64_t>(*d));
  if (const auto* t = std::get_if<std::string>(&v)) return "t" + to_hex(*t);
  const auto& blob = std::get<SqlBlob>(v).bytes;
  return "b" + to_hex(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

template <class N>
std::optional<N> parse_number(std::string_view text) {
  N n{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<SqlValue> cell_from_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string_view rest = text.substr(1);
  switch (text.front()) {
    case 'n': return SqlValue(SqlNull{});
    case 'i': {
      auto n = parse_number<std::int64_t>(rest);
      if (!n) return std::nullopt;
      return SqlValue(*n);
    }
    case 'r': {
      auto n = parse_number<std::uint64_t>(rest);
      if (!n) return std::nullopt;
      return SqlValue(std::bit_cast<double>(*n));
    }
    case 't': {
      auto t = from_hex(rest);
      if (!t) return std::nullopt;
      return SqlValue(std::move(*t));
    }
    case 'b': {
      auto t = from_hex(rest);
      if (!t) return std::nullopt;
      return SqlValue(SqlBlob{std::vector<std::uint8_t>(t->begin(), t->end())});
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::string removed_record_text(const RemovedRecord& record) {
  std::vector<std::vector<std::string>> parts(2);
  parts[0] = record.columns;
  parts[0].insert(parts[0].begin(), std::to_string(record.id));
  for (const SqlValue& v : record.values) parts[1].push_back(cell_text(v));
  return json::to_text(parts);
}

std::optional<RemovedRecord> removed_record_from_text(std::string_view text) {
  auto parts = json::from_text<std::vector<std::vector<std::string>>>(text);
  if (!parts || parts->size() != 2 || (*parts)[0].empty()) return std::nullopt;
  RemovedRecord out;
  auto id = parse_number<std::int64_t>((*parts)[0][0]);
  if (!id) return std::nullopt;
  out.id = *id;
  out.columns.assign((*parts)[0].begin() + 1, (*parts)[0].end());
  for (const std::string& c : (*parts)[1]) {
    auto v = cell_from_text(c);
    if (!v) return std::nullopt;
    out.values.push_back(std::move(*v));
  }
  if (out.values.size() != out.columns.size()) return std::nullopt;
  return out;
}

}  // namespace velk::core::data
