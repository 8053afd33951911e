// The form and macro merges: stored items and step settings back into an older desk's request.
#include "core/compat/form_merges.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "core/compat/older_desk_texts.hpp"
#include "core/compat/replaced_design.hpp"
#include "core/design_store/saved_grids.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/position_matching.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/same_name.hpp"

namespace velk::core::compat {
namespace {

std::optional<std::string> display_name_in(const Connection& db, std::string_view table, std::string_view field) {
  auto def = load_table_def(db, table);
  if (!def) return std::nullopt;
  for (const FieldDef& f : def->fields) {
    if (f.ident == field) return f.display_name;
  }
  return std::nullopt;
}

// The accepted texts of a stored via item's note: with the field's ident and, when it can be
// found, with its display name; each with both closing pieces.
std::vector<std::string> accepted_note_texts(const item::Field& stored, const Connection& db, std::string_view table) {
  std::vector<std::string> texts;
  std::vector<std::string> names{stored.field};
  if (auto shown = related_field_display_name(db, table, *stored.via, stored.field)) names.push_back(*shown);
  for (const std::string& name : names) {
    for (std::string_view suffix : {older_texts::related_needs_170, older_texts::related_needs_172}) {
      texts.push_back(older_texts::related_field_note(*stored.via, name, suffix));
    }
  }
  return texts;
}

// What a group of entries takes from its counterparts: nothing when there are none, the value they
// all carry, or else the counterpart at the same place when the two groups are the same size.
std::optional<std::string> settled_value(const std::vector<std::optional<std::string>>& counterparts,
                                         std::size_t group_size, std::size_t place) {
  if (counterparts.empty()) return std::nullopt;
  const auto& first = counterparts.front();
  if (std::all_of(counterparts.begin(), counterparts.end(), [&](const auto& v) { return v == first; })) return first;
  if (counterparts.size() == group_size) return counterparts[place];
  return std::nullopt;
}

std::string button_label_key(const item::Button& b) { return std::string(trim_white_space(b.label)); }
std::string button_place_key(const item::Button& b) { return std::to_string(b.at.x) + "," + std::to_string(b.at.y); }

}  // namespace

std::optional<std::string> related_field_display_name(const Connection& db, std::string_view table,
                                                      std::string_view relationship, std::string_view field) {
  auto found = find_relationship(db, relationship);
  if (!found) return std::nullopt;
  std::vector<std::string> tables;
  if (found->from.table == table) {
    tables.push_back(found->to.table);
  } else if (found->to.table == table) {
    tables.push_back(found->from.table);
  } else {
    tables = {found->to.table, found->from.table};
  }
  for (const std::string& t : tables) {
    if (auto name = display_name_in(db, t, field)) return name;
  }
  return std::nullopt;
}

void merge_via_items(std::vector<Item>& items, const std::vector<Item>& stored, const Connection& db,
                     std::string_view table, bool unlinked_fields) {
  struct Candidate {
    const item::Field* field;
    std::vector<std::string> texts;
  };
  std::vector<Candidate> candidates;
  for (const Item& item : stored) {
    if (const auto* f = std::get_if<item::Field>(&item); f && f->via)
      candidates.push_back({f, accepted_note_texts(*f, db, table)});
  }
  std::vector<bool> taken(items.size(), false);
  std::vector<std::optional<std::size_t>> paired(candidates.size());
  auto note_at = [&](std::size_t i, const Candidate& c) -> const item::Text* {
    const auto* text = std::get_if<item::Text>(&items[i]);
    if (text == nullptr || taken[i] || !older_texts::is_related_note_of(text->text, *c.field->via)) return nullptr;
    return text;
  };
  for (int pass = 1; pass <= 3; ++pass) {
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      if (paired[c]) continue;
      for (std::size_t i = 0; i < items.size(); ++i) {
        const item::Text* note = note_at(i, candidates[c]);
        if (note == nullptr) continue;
        const auto& texts = candidates[c].texts;
        if (pass == 1 && std::find(texts.begin(), texts.end(), note->text) == texts.end()) continue;
        if (pass == 2 && note->at != candidates[c].field->at) continue;
        taken[i] = true;
        paired[c] = i;
        break;
      }
    }
  }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (!paired[c]) continue;
    const std::size_t i = *paired[c];
    item::Field back = *candidates[c].field;
    back.at = std::get<item::Text>(items[i]).at;  // the desk may have moved the note
    items[i] = std::move(back);
  }
  // A field item the desk kept without its relationship, where the stored form has the same
  // field through one at the same place, is that stored item.
  for (std::size_t i = 0; unlinked_fields && i < items.size() && i < stored.size(); ++i) {
    if (taken[i]) continue;
    auto* f = std::get_if<item::Field>(&items[i]);
    const auto* s = std::get_if<item::Field>(&stored[i]);
    if (f != nullptr && !f->via && s != nullptr && s->via && s->field == f->field && s->at == f->at) items[i] = *s;
  }
}

void merge_field_items(std::vector<Item>& items, const std::vector<Item>& stored, const Unsent& unsent) {
  std::map<std::pair<std::optional<std::string>, std::string>, std::vector<const item::Field*>> groups;
  for (const Item& item : stored) {
    if (const auto* f = std::get_if<item::Field>(&item)) groups[{f->via, f->field}].push_back(f);
  }
  std::map<std::pair<std::optional<std::string>, std::string>, std::size_t> used;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* f = std::get_if<item::Field>(&items[i]);
    if (f == nullptr) continue;
    const auto key = std::make_pair(f->via, f->field);
    const item::Field* met = nullptr;
    if (auto g = groups.find(key); g != groups.end()) {
      std::size_t& n = used[key];
      if (n < g->second.size()) met = g->second[n++];
    }
    if (unsent_at(unsent.field_items_without_style_name, i)) f->style_name = met ? met->style_name : std::nullopt;
    if (unsent_at(unsent.field_items_without_read_only, i)) f->read_only = met ? met->read_only : false;
    if (unsent_at(unsent.field_items_without_label_width, i)) f->label_width = met ? met->label_width : LabelWidth{};
  }
}

void merge_related_items(std::vector<Item>& items, const std::vector<Item>& stored, const Unsent& unsent) {
  std::vector<const item::Related*> kept;
  for (const Item& item : stored) {
    if (const auto* r = std::get_if<item::Related>(&item)) kept.push_back(r);
  }
  std::vector<bool> used(kept.size(), false);
  std::map<std::size_t, const item::Related*> paired;
  for (int pass = 1; pass <= 3; ++pass) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      const auto* r = std::get_if<item::Related>(&items[i]);
      if (r == nullptr || paired.count(i) != 0) continue;
      for (std::size_t k = 0; k < kept.size(); ++k) {
        if (used[k] || kept[k]->relationship != r->relationship) continue;
        if (pass == 1 && kept[k]->at != r->at) continue;
        if (pass == 2 && kept[k]->columns != r->columns) continue;
        used[k] = true;
        paired[i] = kept[k];
        break;
      }
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* r = std::get_if<item::Related>(&items[i]);
    if (r == nullptr) continue;
    auto p = paired.find(i);
    const item::Related* met = p == paired.end() ? nullptr : p->second;
    if (unsent_at(unsent.related_items_without_sort, i)) r->sort = met ? met->sort : std::nullopt;
    if (unsent_at(unsent.related_items_without_read_only, i)) r->read_only = met ? met->read_only : false;
  }
}

std::vector<Step*> button_steps(std::vector<Item>& items) {
  std::vector<Step*> out;
  for (Item& item : items) {
    if (auto* b = std::get_if<item::Button>(&item)) {
      for (Step& s : b->steps) out.push_back(&s);
    }
  }
  return out;
}

std::vector<const Step*> button_steps(const std::vector<Item>& items) {
  std::vector<const Step*> out;
  for (const Item& item : items) {
    if (const auto* b = std::get_if<item::Button>(&item)) {
      for (const Step& s : b->steps) out.push_back(&s);
    }
  }
  return out;
}

void merge_show_related_forms(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                              const Positions& without_form) {
  std::map<std::string, std::vector<const step::ShowRelated*>> groups;
  for (const Step* s : stored) {
    if (const auto* r = s->as<step::ShowRelated>()) groups[r->relationship].push_back(r);
  }
  std::map<std::string, std::size_t> occurrence;
  std::size_t ordinal = 0;
  for (Step* s : steps) {
    auto* r = s->as<step::ShowRelated>();
    if (r == nullptr) continue;
    const std::size_t k = occurrence[r->relationship]++;
    if (unsent_at(without_form, ordinal++)) {
      auto g = groups.find(r->relationship);
      if (g == groups.end()) {
        r->form.reset();
      } else if (k < g->second.size()) {
        r->form = g->second[k]->form;
      } else {
        // More steps than stored: the form all stored steps share, none when they differ.
        const auto& first = g->second.front()->form;
        const bool shared = std::all_of(g->second.begin(), g->second.end(), [&](auto* x) { return x->form == first; });
        r->form = shared ? first : std::nullopt;
      }
    }
  }
}

bool restore_web_pages(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                       const Positions& without_web_page) {
  std::vector<step::ExportRecords*> mine;
  for (Step* s : steps) {
    if (auto* e = s->as<step::ExportRecords>()) mine.push_back(e);
  }
  std::vector<const step::ExportRecords*> kept;
  for (const Step* s : stored) {
    if (const auto* e = s->as<step::ExportRecords>()) kept.push_back(e);
  }
  const auto with_page = std::count_if(kept.begin(), kept.end(), [](auto* e) { return e->web_page.has_value(); });
  std::vector<std::size_t> lacking;
  for (std::uint32_t at : without_web_page) {
    if (at < mine.size()) lacking.push_back(at);
  }
  if (lacking.empty() || with_page == 0) return true;
  if (mine.size() == kept.size()) {
    for (std::size_t at : lacking) mine[at]->web_page = kept[at]->web_page;
    return true;
  }
  if (lacking.size() == 1 && with_page == 1) {
    for (const auto* e : kept) {
      if (e->web_page) mine[lacking.front()]->web_page = e->web_page;
    }
    return true;
  }
  return false;
}

std::vector<std::pair<std::size_t, std::size_t>> match_buttons(const std::vector<Item>& items,
                                                               const std::vector<Item>& stored) {
  std::vector<std::size_t> mine, kept;
  std::vector<const item::Button*> mine_buttons, kept_buttons;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (const auto* b = std::get_if<item::Button>(&items[i])) {
      mine.push_back(i);
      mine_buttons.push_back(b);
    }
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (const auto* b = std::get_if<item::Button>(&stored[i])) {
      kept.push_back(i);
      kept_buttons.push_back(b);
    }
  }
  MatchedFlags mine_paired(mine.size(), 0), kept_paired(kept.size(), 0);
  const std::span<const item::Button* const> mine_list(mine_buttons), kept_list(kept_buttons);
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  // A pass pairs the buttons of one key: one with one, or, where groups may pair, in order.
  auto pass = [&](auto key, bool groups) {
    const auto key_of = [&](const item::Button* b) { return key(*b); };
    const auto paired = [&](std::uint64_t p) { return mine_paired[p] != 0; };
    for (std::size_t n = 0; n < mine.size(); ++n) {
      if (mine_paired[n]) continue;
      const std::string value = key(*mine_buttons[n]);
      const auto a = unmatched_positions_by_key_s16_2(0, mine.size(), mine_list, paired, key_of, value);
      const auto b = unmatched_positions_by_key_s16_3(0, kept.size(), kept_list, kept_paired, key_of, value);
      if (a.size() != b.size() || (!groups && a.size() != 1)) continue;
      for (std::size_t t = 0; t < a.size(); ++t) {
        mine_paired[a[t]] = 1;
        kept_paired[b[t]] = 1;
        pairs.emplace_back(mine[a[t]], kept[b[t]]);
      }
    }
  };
  pass(button_label_key, false);
  pass(button_place_key, false);
  pass(button_label_key, true);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

void merge_open_table_apps(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                           const Positions& without_app) {
  std::vector<step::OpenTable*> mine;
  for (Step* s : steps) {
    if (auto* o = s->as<step::OpenTable>()) mine.push_back(o);
  }
  std::vector<const step::OpenTable*> kept;
  for (const Step* s : stored) {
    if (const auto* o = s->as<step::OpenTable>()) kept.push_back(o);
  }
  // Pairs: request steps with the stored steps they share table, form and find with; then, for
  // the request steps that found none, with those that share the table, among the stored steps left.
  MatchedFlags done(mine.size(), 0), used(kept.size(), 0);
  const std::span<step::OpenTable* const> mine_list(mine);
  const std::span<const step::OpenTable* const> kept_list(kept);
  const auto pair_by = [&](auto same) {
    const auto equal = [&](const step::OpenTable* a, const step::OpenTable* b) { return same(*a, *b); };
    for (std::size_t i = 0; i < mine.size(); ++i) {
      if (done[i]) continue;
      const auto a = unmatched_positions_by_key(0, mine.size(), mine_list, done, equal, i);
      const auto b = unmatched_positions_by_key_2(0, kept.size(), kept_list, used, mine_list, equal, i);
      if (b.empty()) continue;  // waits for the next pass
      std::vector<std::optional<std::string>> apps;
      for (const std::uint64_t k : b) apps.push_back(kept[k]->app);
      for (std::size_t t = 0; t < a.size(); ++t) {
        if (unsent_at(without_app, a[t])) mine[a[t]]->app = settled_value(apps, a.size(), t);
        done[a[t]] = 1;
      }
      for (const std::uint64_t k : b) used[k] = 1;
    }
  };
  pair_by([](const step::OpenTable& a, const step::OpenTable& b) {
    return a.table == b.table && a.form == b.form && a.find == b.find;
  });
  pair_by([](const step::OpenTable& a, const step::OpenTable& b) { return a.table == b.table; });
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!done[i] && unsent_at(without_app, i)) mine[i]->app.reset();
  }
}

void merge_show_form_grids(const std::vector<Step*>& steps, const std::vector<const Step*>& stored,
                           const Positions& without_grid, const std::vector<std::string>& grid_names) {
  std::vector<step::ShowForm*> mine;
  for (Step* s : steps) {
    if (auto* f = s->as<step::ShowForm>()) mine.push_back(f);
  }
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> kept;  // form, grid
  for (const Step* s : stored) {
    if (const auto* f = s->as<step::ShowForm>()) kept.emplace_back(f->form, f->grid);
  }
  std::vector<std::optional<std::string>> forms;
  for (const step::ShowForm* f : mine) forms.push_back(f->form);
  auto grid_exists = [&](const std::string& name) {
    return std::any_of(grid_names.begin(), grid_names.end(), [&](const std::string& g) { return same_name(g, name); });
  };
  const auto form_of = [](const step::ShowForm* f) { return f->form; };
  MatchedFlags done(mine.size(), 0);
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (done[i]) continue;
    const auto group =
        unmatched_positions_same_id(0, mine.size(), std::span<step::ShowForm* const>(mine), done, form_of, i);
    const std::vector<std::optional<std::string>> grids =
        items_sharing_key(std::span<const std::pair<std::optional<std::string>, std::optional<std::string>>>(kept),
                          std::span<const std::optional<std::string>>(forms), i);
    for (std::size_t t = 0; t < group.size(); ++t) {
      const std::uint64_t p = group[t];
      done[p] = 1;
      if (!unsent_at(without_grid, p)) continue;
      std::optional<std::string> grid = settled_value(grids, group.size(), t);
      if (grid && !grid_exists(*grid)) grid.reset();
      mine[p]->grid = std::move(grid);
    }
  }
}

namespace {

// Ordinals of one step kind over all buttons, turned into ordinals within one button's steps.
template <class K>
Positions ordinals_within(const std::vector<Item>& items, std::size_t button, const Positions& all) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < button; ++i) {
    if (const auto* b = std::get_if<item::Button>(&items[i])) {
      before += static_cast<std::size_t>(
          std::count_if(b->steps.begin(), b->steps.end(), [](const Step& s) { return s.is<K>(); }));
    }
  }
  const auto& steps = std::get<item::Button>(items[button]).steps;
  const auto count =
      static_cast<std::size_t>(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.is<K>(); }));
  Positions out;
  for (std::uint32_t at : all) {
    if (at >= before && at < before + count) out.push_back(static_cast<std::uint32_t>(at - before));
  }
  return out;
}

std::vector<Step*> steps_of(item::Button& b) {
  std::vector<Step*> out;
  for (Step& s : b.steps) out.push_back(&s);
  return out;
}
std::vector<const Step*> steps_of(const item::Button& b) {
  std::vector<const Step*> out;
  for (const Step& s : b.steps) out.push_back(&s);
  return out;
}

// The button-by-button merges of apps and grids, shared by forms and certificates.
velk::Expected<void, CoreError> merge_buttons_pairwise(const Connection& db, std::string_view table, Form& form,
                                                       const Form& stored, const Unsent& unsent) {
  const auto pairs = match_buttons(form.items, stored.items);
  const std::vector<Item> before = form.items;  // ordinals count the steps as the desk sent them
  for (auto [mine, kept] : pairs) {
    merge_open_table_apps(steps_of(std::get<item::Button>(form.items[mine])),
                          steps_of(std::get<item::Button>(stored.items[kept])),
                          ordinals_within<step::OpenTable>(before, mine, unsent.open_table_steps_without_app));
  }
  if (unsent.show_form_steps_without_grid.empty()) return {};
  auto grids = grid_names_of_table(db, table);
  if (!grids) return std::unexpected(std::move(grids.error()));
  for (auto [mine, kept] : pairs) {
    merge_show_form_grids(steps_of(std::get<item::Button>(form.items[mine])),
                          steps_of(std::get<item::Button>(stored.items[kept])),
                          ordinals_within<step::ShowForm>(before, mine, unsent.show_form_steps_without_grid), *grids);
  }
  return {};
}

}  // namespace

velk::Expected<void, CoreError> merge_certificate_form(const Connection& db, std::string_view table, Form& form,
                                                       const Form& stored, const Unsent& unsent) {
  merge_field_items(form.items, stored.items, unsent);
  merge_related_items(form.items, stored.items, unsent);
  merge_show_related_forms(button_steps(form.items), button_steps(stored.items),
                           unsent.show_related_steps_without_form);
  return merge_buttons_pairwise(db, table, form, stored, unsent);
}

velk::Expected<void, CoreError> older_desk_form(const Connection& db, std::string_view table, Form& form,
                                                const std::optional<std::string>& rename_from, const Unsent& unsent) {
  auto kept = stored_form(db, table, stored_lookup_name(rename_from, form.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  const Form& stored = **kept;
  if (unsent.no_via_anywhere) merge_via_items(form.items, stored.items, db, table);
  if (auto merged = merge_certificate_form(db, table, form, stored, unsent); !merged) return merged;
  if (!restore_web_pages(button_steps(form.items), button_steps(stored.items), unsent.export_steps_without_web_page)) {
    return refuse("A button on this form saves a web page. Change its steps on a computer with Velkora 1.5.0 or later.",
                  said("design.olderDeskWebPageButton"));
  }
  return {};
}

velk::Expected<void, CoreError> older_desk_macro(const Connection& db, std::string_view table, Macro& macro,
                                                 const std::optional<std::string>& rename_from, const Unsent& unsent) {
  auto kept = stored_macro(db, table, stored_lookup_name(rename_from, macro.name));
  if (!kept) return std::unexpected(std::move(kept.error()));
  if (!*kept) return {};
  const Macro& stored = **kept;
  if (unsent.missing_macro_key) macro.key = stored.key;
  std::vector<Step*> steps;
  for (Step& s : macro.steps) steps.push_back(&s);
  std::vector<const Step*> stored_steps;
  for (const Step& s : stored.steps) stored_steps.push_back(&s);
  merge_show_related_forms(steps, stored_steps, unsent.show_related_steps_without_form);
  merge_open_table_apps(steps, stored_steps, unsent.open_table_steps_without_app);
  if (!unsent.show_form_steps_without_grid.empty()) {
    auto grids = grid_names_of_table(db, table);
    if (!grids) return std::unexpected(std::move(grids.error()));
    merge_show_form_grids(steps, stored_steps, unsent.show_form_steps_without_grid, *grids);
  }
  if (!restore_web_pages(steps, stored_steps, unsent.export_steps_without_web_page)) {
    return refuse("This macro saves a web page. Change its steps on a computer with Velkora 1.5.0 or later.",
                  said("design.olderDeskWebPageMacro"));
  }
  return {};
}

}  // namespace velk::core::compat
