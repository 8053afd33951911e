// Buffered content: what a message says of it, and settling it as a parsed value.
#include "core/json/content.hpp"

#include <algorithm>
#include <string_view>

namespace velk::core::json {

Found Content::found() const {
  struct Describe {
    Found operator()(const Null&) const { return Found::null(); }
    Found operator()(bool b) const { return Found::of_bool(b); }
    Found operator()(std::uint64_t u) const { return Found::of_u64(u); }
    Found operator()(std::int64_t i) const { return Found::of_i64(i); }
    Found operator()(double d) const { return Found::of_f64(d); }
    Found operator()(const std::string& s) const { return Found::of_string(s); }
    Found operator()(const Seq&) const { return Found::sequence(); }
    Found operator()(const Map&) const { return Found::map(); }
  };
  return std::visit(Describe{}, node);
}

void settle_parsed(Content& content) {
  if (auto* seq = std::get_if<Content::Seq>(&content.node)) {
    for (Content& e : *seq) settle_parsed(e);
    return;
  }
  auto* map = std::get_if<Content::Map>(&content.node);
  if (map == nullptr) return;
  std::stable_sort(map->begin(), map->end(), [](const ContentMember& a, const ContentMember& b) {
    return std::string_view(a.first) < std::string_view(b.first);
  });
  // Equal keys now stand together in the order they came: the last of each run is kept.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < map->size(); ++i) {
    if (kept > 0 && (*map)[kept - 1].first == (*map)[i].first) {
      (*map)[kept - 1].second = std::move((*map)[i].second);
    } else {
      if (kept != i) (*map)[kept] = std::move((*map)[i]);
      ++kept;
    }
  }
  map->resize(kept);
  for (ContentMember& m : *map) settle_parsed(m.second);
}

}  // namespace velk::core::json
