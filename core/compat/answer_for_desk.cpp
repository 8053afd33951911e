// adapt_answer_for_desk and the placeholders and notes it sends.
#include "core/compat/answer_for_desk.hpp"

#include "core/compat/form_merges.hpp"
#include "core/compat/older_desk_texts.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/schema/tables/load_table_def.hpp"

namespace velk::core::compat {
namespace {

using namespace versions;

void placeholders_of_form(Form& form, const Connection& db) {
  for (Item& item : form.items) {
    if (auto* button = std::get_if<item::Button>(&item)) placeholder_steps(button->steps, db);
  }
}

// A desk before 1.7.1 shows at most three more figures of a crosstab.
constexpr std::size_t older_desk_more_figures = 3;

template <class List>
void keep_first_more(List& list) {
  if (list.size() > older_desk_more_figures) list.resize(older_desk_more_figures);
}

void cut_more(Report& report) {
  if (auto* c = std::get_if<layout::Crosstab>(&report.layout)) keep_first_more(c->more);
}

void cut_run_more(RunReport& run) {
  if (!run.crosstab) return;
  keep_first_more(run.crosstab->more);
  if (run.crosstab->levels) keep_first_more(run.crosstab->levels->more);
}

void report_for_desk(Report& report, DeskVersion desk, const Connection& db) {
  if (desk < v1_7_2 && std::holds_alternative<records::All>(report.records) && !report.every_record) {
    report.found_set = true;
  }
  if (desk < v1_7_1) cut_more(report);
  if (desk < v1_7_0) {
    if (auto* certificate = std::get_if<layout::Certificate>(&report.layout)) {
      placeholders_of_form(certificate->form, db);
      note_related_fields(certificate->form, db, report.table);
    }
  }
}

// A field item through a relationship that gives several records needs 1.7.2. The relationship as
// it is now decides; the item's own `several`, set when the form was saved, only when it cannot.
void note_several_related_fields(Form& form, const Connection& db, const std::optional<std::string>& table) {
  for (Item& item : form.items) {
    const auto* f = std::get_if<item::Field>(&item);
    if (f == nullptr || !f->via) continue;
    const std::optional<bool> several = table ? relationship_gives_several(db, *table, *f->via) : std::optional<bool>{};
    if (several.value_or(f->several)) item = related_note(*f, db, table, older_texts::related_needs_172);
  }
}

void form_for_desk(Form& form, DeskVersion desk, const Connection& db, const std::optional<std::string>& table) {
  if (desk >= v1_7_2) return;
  note_several_related_fields(form, db, table);
  if (desk >= v1_7_0) return;
  placeholders_of_form(form, db);
  note_related_fields(form, db, table);
}

template <ResponseKind K, class F>
void change_data(Response& answer, F&& change) {
  change(answer.data_to_change<K>());
}

}  // namespace

std::optional<bool> relationship_gives_several(const Connection& db, std::string_view table, std::string_view name) {
  auto relationship = find_relationship(db, name);
  if (!relationship) return std::nullopt;
  const Side* other = relationship->from.table == table ? &relationship->to
                      : relationship->to.table == table ? &relationship->from
                                                        : nullptr;
  if (other == nullptr) return std::nullopt;
  auto def = load_table_def(db, other->table);
  if (!def) return std::nullopt;
  return !fields_pick_one_record(*def, other->fields);
}

std::optional<std::string> step_placeholder_formula(const Step& step, const Connection& db) {
  if (step.is<step::FindAgain>()) {
    // The same text for every such step, of every macro and button in a large answer.
    static const std::string find_again = older_texts::formula_text_literal(older_texts::find_again_note());
    return find_again;
  }
  const auto* open = step.as<step::OpenTable>();
  if (open == nullptr) return std::nullopt;
  std::string table_name = open->table;
  if (auto def = load_table_def(db, open->table)) table_name = def->display_name;
  return older_texts::formula_text_literal(older_texts::open_table_note(table_name, open->form, open->find, open->app));
}

void placeholder_steps(std::vector<Step>& steps, const Connection& db) {
  for (Step& s : steps) {
    if (auto formula = step_placeholder_formula(s, db)) s = Step{step::ShowMessage{std::move(*formula)}};
  }
}

item::Text related_note(const item::Field& f, const Connection& db, const std::optional<std::string>& table,
                        std::string_view suffix) {
  std::string name = f.field;
  if (auto shown = related_field_display_name(db, table.value_or(""), *f.via, f.field)) name = *shown;
  item::Text note;
  note.text = older_texts::related_field_note(*f.via, name, suffix);
  note.at = f.at;
  note.style = TextStyle::normal;
  note.style_name = f.style_name;
  return note;
}

void note_related_fields(Form& form, const Connection& db, const std::optional<std::string>& table) {
  for (Item& item : form.items) {
    const auto* f = std::get_if<item::Field>(&item);
    if (f != nullptr && f->via) item = related_note(*f, db, table, older_texts::related_needs_170);
  }
}

void adapt_answer_for_desk(Response& answer, DeskVersion desk, const Connection& db,
                           const std::optional<std::string>& table) {
  if (desk >= v1_7_4) return;
  switch (answer.kind()) {
    case ResponseKind::table:
      change_data<ResponseKind::table>(answer, [](TableDef& def) {
        for (FieldDef& f : def.fields) {
          if (!f.counts) continue;
          f.default_value = FieldDefault{field_default::Expression{older_texts::counter_note(*f.counts)}};
          f.counts.reset();
        }
      });
      break;
    case ResponseKind::forms:
      if (desk < v1_7_2) {
        change_data<ResponseKind::forms>(answer, [&](SavedForms& forms) {
          for (SavedForm& f : forms) form_for_desk(f.form, desk, db, table);
        });
      }
      break;
    case ResponseKind::form:
      if (desk < v1_7_2) change_data<ResponseKind::form>(answer, [&](Form& f) { form_for_desk(f, desk, db, table); });
      break;
    case ResponseKind::macros:
      if (desk < v1_7_0) {
        change_data<ResponseKind::macros>(answer, [&](SavedMacros& macros) {
          for (SavedMacro& m : macros) placeholder_steps(m.macro.steps, db);
        });
      }
      break;
    case ResponseKind::macro:
      if (desk < v1_7_0) change_data<ResponseKind::macro>(answer, [&](Macro& m) { placeholder_steps(m.steps, db); });
      break;
    case ResponseKind::reports:
      if (desk < v1_7_2) {
        change_data<ResponseKind::reports>(answer, [&](SavedReports& reports) {
          for (SavedReport& r : reports) report_for_desk(r.report, desk, db);
        });
      }
      break;
    case ResponseKind::report:
      if (desk < v1_7_2) change_data<ResponseKind::report>(answer, [&](Report& r) { report_for_desk(r, desk, db); });
      break;
    case ResponseKind::ran:
      if (desk < v1_7_2) {
        change_data<ResponseKind::ran>(answer, [&](RunReport& run) {
          report_for_desk(run.report, desk, db);
          if (desk < v1_7_1) cut_run_more(run);
        });
      }
      break;
    default: break;
  }
}

}  // namespace velk::core::compat
