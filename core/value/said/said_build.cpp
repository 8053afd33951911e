// Builders of Said messages: plain parameters, nested parts and lists of parts.
#include "core/value/said/said_build.hpp"

#include <fmt/format.h>

namespace velk::core::value {

Said said(std::string_view key, std::initializer_list<std::pair<std::string_view, std::string>> params) {
  Said out{std::string(key), {}};
  for (const auto& [name, value] : params) out.params.insert_or_assign(std::string(name), value);
  return out;
}

Said add_said_part(Said base, std::string_view name, std::string_view text, const std::optional<Said>& message) {
  const std::string part(name);
  base.params.insert_or_assign(part, std::string(text));
  if (message) {
    base.params.insert_or_assign(part + "Key", message->key);
    for (const auto& [p, v] : message->params) base.params.insert_or_assign(part + "." + p, v);
  }
  return base;
}

Said add_said_list(Said base, std::string_view name, const std::vector<SaidItem>& items) {
  base.params.insert_or_assign("count", fmt::format("{}", items.size()));
  for (std::size_t k = 0; k < items.size(); ++k) {
    base = add_said_part(std::move(base), fmt::format("{}.{}", name, k + 1), items[k].text, items[k].message);
  }
  return base;
}

}  // namespace velk::core::value
