// Putting back the variable steps that a desk older than 1.7.4 sent without their wrapped step.
#include "core/variable/restore_variable_steps.hpp"

#include <algorithm>

namespace velk::core::variable {
namespace {

struct WrapperGroup {
  const std::string* when;
  const Step* first;
  std::size_t stored = 0;
  const std::string* owner;
  std::size_t matched = 0;
};

const step::OnlyIf* as_only_if(const Step& s) { return s.as<step::OnlyIf>(); }

}  // namespace

std::optional<std::string> restore_variable_steps(const std::vector<OwnedStep>& stored, std::vector<Step*>& arrived) {
  std::vector<WrapperGroup> groups;
  for (const OwnedStep& pair : stored) {
    const step::OnlyIf* wrapper = as_only_if(pair.step);
    if (wrapper == nullptr || !wrapper->variable_step) continue;
    auto same =
        std::find_if(groups.begin(), groups.end(), [&](const WrapperGroup& g) { return *g.when == wrapper->when; });
    if (same != groups.end()) {
      ++same->stored;
    } else {
      groups.push_back({&wrapper->when, &pair.step, 1, &pair.owner, 0});
    }
  }
  if (groups.empty()) return std::nullopt;

  for (Step* arrived_step : arrived) {
    const step::OnlyIf* bare = as_only_if(*arrived_step);
    if (bare == nullptr || bare->variable_step) continue;
    auto match =
        std::find_if(groups.begin(), groups.end(), [&](const WrapperGroup& g) { return *g.when == bare->when; });
    if (match == groups.end()) continue;
    *arrived_step = *match->first;  // `bare` dangles from here on
    ++match->matched;
  }

  for (const WrapperGroup& g : groups) {
    if (g.matched < g.stored) return *g.owner;
  }
  return std::nullopt;
}

std::optional<std::string> restore_macro_variable_steps(const Macro& stored, Macro& arrived) {
  std::vector<OwnedStep> pairs;
  pairs.reserve(stored.steps.size());
  for (const Step& s : stored.steps) pairs.push_back({stored.name, s});
  std::vector<Step*> run;
  for (Step& s : arrived.steps) run.push_back(&s);
  return restore_variable_steps(pairs, run);
}

std::optional<std::string> restore_form_variable_steps(const Form& stored, Form& arrived) {
  std::vector<OwnedStep> pairs;
  for (const Item& item : stored.items) {
    if (const auto* button = std::get_if<item::Button>(&item)) {
      for (const Step& s : button->steps) pairs.push_back({button->label, s});
    }
  }
  std::vector<Step*> run;
  for (Item& item : arrived.items) {
    if (auto* button = std::get_if<item::Button>(&item)) {
      for (Step& s : button->steps) run.push_back(&s);
    }
  }
  return restore_variable_steps(pairs, run);
}

}  // namespace velk::core::variable
