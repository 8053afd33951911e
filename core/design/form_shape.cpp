// Reading FormShape and ItemShape from a desk's request text: which keys each item carried.
#include "core/design/form_shape.hpp"

#include <array>

#include "core/design/form.hpp"
#include "core/json/always_written.hpp"
#include "core/json/probe_object.hpp"

namespace velk::core::json {
using namespace design;
namespace {

constexpr std::array<std::string_view, 7> item_keys{"item", "style_name", "via",  "label_width",
                                                    "sort", "read_only",  "steps"};
constexpr std::array<std::string_view, 1> form_keys{"items"};

// Each probed key (every one of item_keys but the tag) in the kinds of item whose key it is.
constexpr std::array<ProbedKey, 7> probed_item_keys{{{"field", "style_name"},
                                                     {"field", "via"},
                                                     {"field", "label_width"},
                                                     {"related", "sort"},
                                                     {"field", "read_only"},
                                                     {"related", "read_only"},
                                                     {"button", "steps"}}};
static_assert(all_always_written<Item>(probed_item_keys),
              "an item key the probe notes is one the writer may leave out");
static_assert(
    [] {
      for (std::size_t i = 1; i < item_keys.size(); ++i) {
        bool listed = false;
        for (const ProbedKey& k : probed_item_keys) listed = listed || k.key == item_keys[i];
        if (!listed) return false;
      }
      return true;
    }(),
    "every key the item probe notes is checked against the writer");
static_assert(always_written<Form>("items"), "a form's items are left out by the writer");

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
