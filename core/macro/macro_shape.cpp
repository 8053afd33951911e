// Reading StepShape and MacroShape from a desk's request text: which members were written.
#include "core/macro/macro_shape.hpp"

#include <array>

#include "core/json/always_written.hpp"
#include "core/json/probe_object.hpp"
#include "core/macro/macro.hpp"

namespace velk::core::json {
using namespace macro;
namespace {

// The step keys the probe notes, each in the kind of step it belongs to; the slots 1 to 4 of
// step_keys, in this order.
constexpr std::array<ProbedKey, 4> probed_step_keys{
    {{"export_records", "web_page"}, {"show_related", "form"}, {"open_table", "app"}, {"show_form", "grid"}}};
static_assert(all_always_written<Step>(probed_step_keys), "a step key the probe notes is one the writer may leave out");

constexpr std::array<std::string_view, 5> step_keys = [] {
  std::array<std::string_view, 5> keys{"step"};
  for (std::size_t i = 0; i < probed_step_keys.size(); ++i) keys[i + 1] = probed_step_keys[i].key;
  return keys;
}();
constexpr std::array<std::string_view, 2> macro_keys{"steps", "key"};
static_assert(always_written<Macro>("steps") && always_written<Macro>("key"),
              "a macro key the probe notes is one the writer may leave out");

bool* step_flag(StepShape& s, std::size_t slot) {
  switch (slot) {
    case 1: return &s.web_page;
    case 2: return &s.form;
    case 3: return &s.app;
    default: return &s.grid;
  }
}

}  // namespace

bool Codec<StepShape>::read(TextRoad r, StepShape& out) {
  out = StepShape{};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"struct ", "StepShape"});
  if (form < 0) return false;
  auto member = [&](std::size_t slot, TextRoad v) {
    if (slot == 0) return v.read_string(out.step);
    *step_flag(out, slot) = true;
    return v.skip();
  };
  if (form == 0) return read_probe_object(obj, step_keys, member);
  return read_probe_array<step_keys.size()>(seq, member);
}

bool Codec<MacroShape>::read(TextRoad r, MacroShape& out) {
  out = MacroShape{};
  TextRoad::Obj obj;
  TextRoad::Seq seq;
  int form = r.open(&obj, &seq, Expect{"struct ", "MacroShape"});
  if (form < 0) return false;
  auto member = [&](std::size_t slot, TextRoad v) {
    if (slot == 0) return Codec<std::vector<StepShape>>::read(v, out.steps);
    out.key = true;
    return v.skip();
  };
  if (form == 0) return read_probe_object(obj, macro_keys, member);
  return read_probe_array<macro_keys.size()>(seq, member);
}

}  // namespace velk::core::json
