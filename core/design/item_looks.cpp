// The JSON forms of TextStyle, LabelAt and LabelWidth.
#include "core/design/item_looks.hpp"

namespace velk::core::design {

bool read_label_width(json::ContentRoad r, LabelWidth& out) {
  const json::NameSet set{"LabelWidth", label_width_names};
  const auto& node = r.node->node;
  std::size_t idx = json::no_name;
  if (const auto* s = std::get_if<std::string>(&node)) {
    if (!json::name_from_string(r, set, *s, idx)) return false;
    if (idx == 2) return r.fail("invalid type: unit variant, expected newtype variant");
    out = idx == 0 ? LabelWidth{label_width::Third{}} : LabelWidth{label_width::Fit{}};
    return true;
  }
  const auto* map = std::get_if<json::Content::Map>(&node);
  if (map == nullptr) return r.invalid_type("string or map");
  if (map->size() != 1) return r.fail(json::invalid_value(json::Found::map(), "map with a single key"));
  if (!json::name_from_string(r, set, map->front().first, idx)) return false;
  const json::ContentRoad value{&map->front().second, r.failure};
  if (idx == 2) {
    label_width::Cells cells;
    if (!json::Codec<std::uint16_t>::read(value, cells.count)) return false;
    out = cells;
    return true;
  }
  const auto* inner = std::get_if<json::Content::Map>(&value.node->node);
  if (!value.node->is_null() && (inner == nullptr || !inner->empty())) return value.invalid_type("unit");
  out = idx == 0 ? LabelWidth{label_width::Third{}} : LabelWidth{label_width::Fit{}};
  return true;
}

}  // namespace velk::core::design
