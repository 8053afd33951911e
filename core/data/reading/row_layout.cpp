// A row's compact text laid out in one go: its keys are known texts, copied as they stand.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/reading/row.hpp"

namespace velk::core::data {
namespace {

constexpr std::string_view row_start = R"({"id":)";
constexpr std::string_view version_key = R"(,"version":)";
constexpr std::string_view values_key = R"(,"values":[)";
// What stands before each audit member's value, then the end of the audit and of the row.
constexpr std::array<std::string_view, 4> audit_keys{R"(],"audit":{"created_at":)", R"(,"created_by":)",
                                                     R"(,"updated_at":)", R"(,"updated_by":)"};
constexpr std::string_view row_end = "}}";
constexpr std::string_view null_text = "null";

constexpr std::size_t fixed_bytes = [] {
  std::size_t n = row_start.size() + version_key.size() + values_key.size() + row_end.size();
  for (std::string_view key : audit_keys) n += key.size();
  return n;
}();

std::array<const std::optional<std::string>*, 4> audit_members(const Audit& audit) {
  return {&audit.created_at, &audit.created_by, &audit.updated_at, &audit.updated_by};
}

}  // namespace

std::size_t most_row_bytes(const Row& row) {
  std::size_t n = fixed_bytes + 2 * json::most_integer_digits + row.values.size();  // a comma after each value
  for (const Value& v : row.values) n += json::value_layout::most_bytes(v);
  for (const auto* member : audit_members(row.audit)) {
    n += *member ? json::quoted_length(**member) : null_text.size();
  }
  return n;
}

char* lay_out_row(char* at, const Row& row) {
  at = json::put_bytes(at, row_start);
  at = json::put_integer(at, row.id);
  at = json::put_bytes(at, version_key);
  at = json::put_integer(at, row.version);
  at = json::put_bytes(at, values_key);
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    if (i > 0) *at++ = ',';
    at = json::value_layout::lay_out(at, row.values[i]);
  }
  const auto members = audit_members(row.audit);
  for (std::size_t i = 0; i < members.size(); ++i) {
    at = json::put_bytes(at, audit_keys[i]);
    at = *members[i] ? json::put_quoted(at, **members[i]) : json::put_bytes(at, null_text);
  }
  return json::put_bytes(at, row_end);
}

}  // namespace velk::core::data
