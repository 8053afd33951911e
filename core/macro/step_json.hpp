// The JSON form of Step and its pieces: one object per step, "step" first, then the kind's members.
#pragma once

#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"
#include "core/macro/step.hpp"

namespace velk::core {

constexpr auto describe(json::For<GoTo>) {
  return json::names<GoTo>("GoTo", "first", "previous", "next", "last", "new");
}

constexpr auto describe(json::For<WebPageExport>) {
  namespace j = json;
  return j::record("WebPageExport", j::member("report", &WebPageExport::report),
                   j::member("path", &WebPageExport::path));
}

// Optional members may be left off the end of the array form. Absent members are written null, except show_form's grid, only_if's variable_step and
// open_table's app, which are left out.
constexpr auto describe(json::For<Step>) {
  namespace j = json;
  using namespace step;
  return j::internally_tagged<Step>(
      "Step", "step",
      j::alt<ShowForm>("show_form", j::member("form", &ShowForm::form, j::defaulted),
                       j::member("grid", &ShowForm::grid, j::omit_default)),
      j::alt<GoToRecord>("go_to_record", j::member("which", &GoToRecord::which)),
      j::alt<RunFind>("run_find", j::member("name", &RunFind::name)),
      j::alt<ShowAll>("show_all"),
      j::alt<SortBy>("sort_by", j::member("field", &SortBy::field),
                     j::member("descending", &SortBy::descending, j::defaulted)),
      j::alt<PreviewReport>("preview_report", j::member("name", &PreviewReport::name)),
      j::alt<SetField>("set_field", j::member("field", &SetField::field), j::member("formula", &SetField::formula)),
      j::alt<OpenLink>("open_link", j::member("formula", &OpenLink::formula)),
      j::alt<DeleteRecord>("delete_record"),
      j::alt<ExportRecords>("export_records", j::member("web_page", &ExportRecords::web_page, j::defaulted)),
      j::alt<OnlyIf>("only_if", j::member("when", &OnlyIf::when),
                     j::member("variable_step", &OnlyIf::variable_step, j::omit_default)),
      j::alt<FillField>("fill_field", j::member("field", &FillField::field),
                        j::member("formula", &FillField::formula)),
      j::alt<RunMacro>("run_macro", j::member("name", &RunMacro::name)),
      j::alt<SaveRecord>("save_record"),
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
      j::alt<OpenTable>("open_table", j::member("table", &OpenTable::table), j::member("form", &OpenTable::form, j::defaulted),
                        j::member("find", &OpenTable::find, j::defaulted), j::member("app", &OpenTable::app, j::omit_default)));
}

}  // namespace velk::core

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<GoTo> : StrictNamesCodec<GoTo> {};

}  // namespace velk::core::json

namespace velk::core::json {

// The step an only_if carries: null reads as none; the writer leaves the member out when absent.
template <>
struct Codec<Boxed<Step>> {
  template <class W>
  static void write(W& w, const Boxed<Step>& v) {
    if (v) {
      Codec<Step>::write(w, *v);
    } else {
      w.null();
    }
  }
  template <class R>
  static bool read(R r, Boxed<Step>& out) {
    int null = r.take_null();
    if (null < 0) return false;
    if (null == 1) {
      out.reset();
      return true;
    }
    Step inner;
    if (!Codec<Step>::read(r, inner)) return false;
    out = Boxed<Step>(std::move(inner));
    return true;
  }
};

}  // namespace velk::core::json
