// Step: one action of a macro or a form button, in 24 kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/macro/boxed.hpp"
#include "core/macro/web_page_export.hpp"
#include "core/json/debug_text.hpp"
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::macro {

// The target of a go_to_record step; the order is each target's position.
enum class GoTo : std::uint8_t { first, previous, next, last, new_record };
inline constexpr std::array<std::string_view, 5> go_to_names{"first", "previous", "next", "last", "new"};

struct Step;

// A step's only_if may carry a step, which may be another only_if: the chain is freed link by link.
template <>
struct BoxedChain<Step> {
  static Boxed<Step>* next(Step& step);
};

// One struct per kind; names and members in declaration order.
namespace step {
struct ShowForm {
  std::optional<std::string> form{};  // written as null when absent
  std::optional<std::string> grid{};  // written as null when absent
  bool operator==(const ShowForm&) const = default;
};
struct GoToRecord {
  GoTo which = GoTo::first;
  bool operator==(const GoToRecord&) const = default;
};
struct RunFind {
  std::string name;
  bool operator==(const RunFind&) const = default;
};
struct ShowAll {
  bool operator==(const ShowAll&) const = default;
};
struct SortBy {
  std::string field;
  bool descending = false;
  bool operator==(const SortBy&) const = default;
};
struct PreviewReport {
  std::string name;
  bool operator==(const PreviewReport&) const = default;
};
struct SetField {
  std::string field;  // a field ident, or a variable ident ("_var_...")
  std::string formula;
  bool operator==(const SetField&) const = default;
};
struct OpenLink {
  std::string formula;
  bool operator==(const OpenLink&) const = default;
};
struct DeleteRecord {
  bool operator==(const DeleteRecord&) const = default;
};
struct ExportRecords {
  std::optional<WebPageExport> web_page{};  // written as null when absent
  bool operator==(const ExportRecords&) const = default;
};
struct OnlyIf {
  std::string when;
  Boxed<Step> variable_step{};  // the step an older-desk wrapper carries; left out when absent
  bool operator==(const OnlyIf&) const = default;
};
struct FillField {
  std::string field;
  std::string formula;
  bool operator==(const FillField&) const = default;
};
struct RunMacro {
  std::string name;
  bool operator==(const RunMacro&) const = default;
};
struct SaveRecord {
  bool operator==(const SaveRecord&) const = default;
};
struct ShowRelated {
  std::string relationship;
  std::optional<std::string> form{};  // written as null when absent
  bool operator==(const ShowRelated&) const = default;
};
struct PrintReport {
  std::string name;
  bool operator==(const PrintReport&) const = default;
};
struct ShowMessage {
  std::string formula;
  bool operator==(const ShowMessage&) const = default;
};
struct GoToField {
  std::string field;
  bool operator==(const GoToField&) const = default;
};
struct OpenSummary {
  std::string name;  // a saved query
  bool operator==(const OpenSummary&) const = default;
};
struct DuplicateRecord {
  bool operator==(const DuplicateRecord&) const = default;
};
struct RunMacroIf {
  std::string when;
  std::string then;
  std::optional<std::string> otherwise{};  // written as null when absent
  bool operator==(const RunMacroIf&) const = default;
};
struct ForEachRecord {
  std::string name;
  bool operator==(const ForEachRecord&) const = default;
};
struct FindAgain {
  bool operator==(const FindAgain&) const = default;
};
struct OpenTable {
  std::string table;
  std::optional<std::string> form{};  // written as null when absent
  std::optional<std::string> find{};  // written as null when absent
  std::optional<std::string> app{};   // written as null when absent
  bool operator==(const OpenTable&) const = default;
};
}  // namespace step

using StepKind =
    std::variant<step::ShowForm, step::GoToRecord, step::RunFind, step::ShowAll, step::SortBy, step::PreviewReport,
                 step::SetField, step::OpenLink, step::DeleteRecord, step::ExportRecords, step::OnlyIf, step::FillField,
                 step::RunMacro, step::SaveRecord, step::ShowRelated, step::PrintReport, step::ShowMessage,
                 step::GoToField, step::OpenSummary, step::DuplicateRecord, step::RunMacroIf, step::ForEachRecord,
                 step::FindAgain, step::OpenTable>;

// The tag names ("step") in declaration order, and the CamelCase names messages use.
inline constexpr std::array<std::string_view, 24> step_kind_names{
    "show_form",    "go_to_record",     "run_find",      "show_all",        "sort_by",      "preview_report",
    "set_field",    "open_link",        "delete_record", "export_records",  "only_if",      "fill_field",
    "run_macro",    "save_record",      "show_related",  "print_report",    "show_message", "go_to_field",
    "open_summary", "duplicate_record", "run_macro_if",  "for_each_record", "find_again",   "open_table"};
inline constexpr std::array<std::string_view, 24> step_type_names{
    "ShowForm",    "GoToRecord",      "RunFind",      "ShowAll",       "SortBy",      "PreviewReport",
    "SetField",    "OpenLink",        "DeleteRecord", "ExportRecords", "OnlyIf",      "FillField",
    "RunMacro",    "SaveRecord",      "ShowRelated",  "PrintReport",   "ShowMessage", "GoToField",
    "OpenSummary", "DuplicateRecord", "RunMacroIf",   "ForEachRecord", "FindAgain",   "OpenTable"};

// A step is its kind; the variant base lets one descriptor read and write every kind.
struct Step : StepKind {
  using StepKind::StepKind;
  using StepKind::operator=;
  Step() = default;

  std::string_view name() const { return step_kind_names[index()]; }
  template <class K>
  bool is() const {
    return std::holds_alternative<K>(kind());
  }
  template <class K>
  const K* as() const {
    return std::get_if<K>(&kind());
  }
  template <class K>
  K* as() {
    return std::get_if<K>(&kind());
  }
  const StepKind& kind() const { return *this; }
  StepKind& kind() { return *this; }

  bool operator==(const Step&) const = default;
};

inline Boxed<Step>* BoxedChain<Step>::next(Step& step) {
  step::OnlyIf* only = step.as<step::OnlyIf>();
  return only != nullptr && only->variable_step ? &only->variable_step : nullptr;
}

constexpr auto describe(json::For<GoTo>) {
  return json::names<GoTo>("GoTo", "first", "previous", "next", "last", "new");
}

// Optional members may be left off the end of the array form. Absent members are written null
// (a sharing host tells an older desk's step by the keys it lacks), except only_if's
// variable_step, which is left out.
constexpr auto describe(json::For<Step>) {
  namespace j = json;
  using namespace step;
  return j::internally_tagged<Step>(
      "Step", "step",
      j::alt<ShowForm>("show_form", j::member("form", &ShowForm::form, j::defaulted),
                       j::member("grid", &ShowForm::grid, j::defaulted)),
      j::alt<GoToRecord>("go_to_record", j::member("which", &GoToRecord::which)),
      j::alt<RunFind>("run_find", j::member("name", &RunFind::name)), j::alt<ShowAll>("show_all"),
      j::alt<SortBy>("sort_by", j::member("field", &SortBy::field),
                     j::member("descending", &SortBy::descending, j::defaulted)),
      j::alt<PreviewReport>("preview_report", j::member("name", &PreviewReport::name)),
      j::alt<SetField>("set_field", j::member("field", &SetField::field), j::member("formula", &SetField::formula)),
      j::alt<OpenLink>("open_link", j::member("formula", &OpenLink::formula)), j::alt<DeleteRecord>("delete_record"),
      j::alt<ExportRecords>("export_records", j::member("web_page", &ExportRecords::web_page, j::defaulted)),
      j::alt<OnlyIf>("only_if", j::member("when", &OnlyIf::when),
                     j::member("variable_step", &OnlyIf::variable_step, j::omit_default)),
      j::alt<FillField>("fill_field", j::member("field", &FillField::field), j::member("formula", &FillField::formula)),
      j::alt<RunMacro>("run_macro", j::member("name", &RunMacro::name)), j::alt<SaveRecord>("save_record"),
      j::alt<ShowRelated>("show_related", j::member("relationship", &ShowRelated::relationship),
                          j::member("form", &ShowRelated::form, j::defaulted)),
      j::alt<PrintReport>("print_report", j::member("name", &PrintReport::name)),
      j::alt<ShowMessage>("show_message", j::member("formula", &ShowMessage::formula)),
      j::alt<GoToField>("go_to_field", j::member("field", &GoToField::field)),
      j::alt<OpenSummary>("open_summary", j::member("name", &OpenSummary::name)),
      j::alt<DuplicateRecord>("duplicate_record"),
      j::alt<RunMacroIf>("run_macro_if", j::member("when", &RunMacroIf::when), j::member("then", &RunMacroIf::then),
                         j::member("otherwise", &RunMacroIf::otherwise, j::defaulted)),
      j::alt<ForEachRecord>("for_each_record", j::member("name", &ForEachRecord::name)),
      j::alt<FindAgain>("find_again"),
      j::alt<OpenTable>(
          "open_table", j::member("table", &OpenTable::table), j::member("form", &OpenTable::form, j::defaulted),
          j::member("find", &OpenTable::find, j::defaulted), j::member("app", &OpenTable::app, j::defaulted)));
}

}  // namespace velk::core::macro

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<macro::GoTo> : StrictNamesCodec<macro::GoTo> {};

// The step an only_if carries: null reads as none; the writer leaves the member out when absent.
template <>
struct Codec<macro::Boxed<macro::Step>> {
  template <class W>
  static void write(W& w, const macro::Boxed<macro::Step>& v) {
    if (v) {
      Codec<macro::Step>::write(w, *v);
    } else {
      w.null();
    }
  }
  template <class R>
  static bool read(R r, macro::Boxed<macro::Step>& out) {
    int null = r.take_null();
    if (null < 0) return false;
    if (null == 1) {
      out.reset();
      return true;
    }
    macro::Step inner;
    if (!Codec<macro::Step>::read(r, inner)) return false;
    out = macro::Boxed<macro::Step>(std::move(inner));
    return true;
  }
};

// The step an only_if carries shows as an optional one: None, or Some(SaveRecord).
template <>
struct DebugText<macro::Boxed<macro::Step>> {
  static void append(std::string& out, const macro::Boxed<macro::Step>& v) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    debug_append(out, *v);
    out += ")";
  }
};

}  // namespace velk::core::json
