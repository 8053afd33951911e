// Reading FormShape and ItemShape from a desk's request text: which keys each item carried.
#include "core/design/form_shape.hpp"

#include <array>

#include "core/json/probe_object.hpp"

namespace velk::core::json {
using namespace design;
namespace {

constexpr std::array<std::string_view, 7> item_keys{"item",      "style_name", "via",  "label_width",
                                                    "sort",      "read_only",  "steps"};
constexpr std::array<std::string_view, 1> form_keys{"items"};

}  // namespace

bool Codec<ItemShape>::read(TextRoad r, ItemShape& out) {
  out = ItemShape{};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"struct ", "ItemShape"});
  if (form < 0) return false;
  auto member = [&](std::size_t slot, TextRoad v) {
    switch (slot) {
      case 0: return v.read_string(out.item);
      case 1: out.style_name = true; break;
      case 2: out.via = true; break;
      case 3: out.label_width = true; break;
      case 4: out.sort = true; break;
      case 5: out.read_only = true; break;
      default: return Codec<std::vector<StepShape>>::read(v, out.steps);
    }
    return v.skip();
  };
  if (form == 0) return read_probe_object(obj, item_keys, member);
  return read_probe_array<item_keys.size()>(seq, member);
}

bool Codec<FormShape>::read(TextRoad r, FormShape& out) {
  out = FormShape{};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"struct ", "FormShape"});
  if (form < 0) return false;
  auto member = [&](std::size_t, TextRoad v) { return Codec<std::vector<ItemShape>>::read(v, out.items); };
  if (form == 0) return read_probe_object(obj, form_keys, member);
  return read_probe_array<form_keys.size()>(seq, member);
}

}  // namespace velk::core::json
