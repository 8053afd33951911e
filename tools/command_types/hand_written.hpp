// The TypeScript of the records whose JSON codec is written by hand rather than driven by a descriptor.
#pragma once

#include <string>

#include "app/update/update_records.hpp"
#include "core/design/item_looks.hpp"
#include "core/find/find.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/mail/records/message_reading_records.hpp"
#include "core/mail/records/message_setup_records.hpp"
#include "core/people/password_text.hpp"
#include "core/protocol/response.hpp"
#include "core/relate/related.hpp"
#include "core/report/report.hpp"
#include "core/report/report_shapes.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/schema/fields/type_shapes.hpp"
#include "core/value/value.hpp"
#include "import/records/folder_scan_answer.hpp"
#include "import/records/import_plan.hpp"
#include "shell/calls/window_answer.hpp"
#include "tools/command_types/ts_types.hpp"

namespace velk::tools {

// A type that travels as a fixed piece of TypeScript.
#define VELK_TS_AS(Type, text)          \
  template <>                           \
  struct HandWritten<Type> {            \
    static constexpr bool known = true; \
    template <class Ts>                 \
    static std::string ts(Ts&) {        \
      return text;                      \
    }                                   \
  };

VELK_TS_AS(core::people::PasswordText, "string")
VELK_TS_AS(core::mail::Base64Bytes, "string")
VELK_TS_AS(core::report::TextPoints, "number")
VELK_TS_AS(core::report::HeldPath, "string | null")
VELK_TS_AS(core::report::Present, "boolean")
VELK_TS_AS(core::schema::Presence, "Json")
VELK_TS_AS(core::mail::JoinedFields, "[Array<string>, Array<string>]")
VELK_TS_AS(import::ReadRecord, "[Whole, Whole, Whole]")  // a matched record: [id, version, row]
#undef VELK_TS_AS

// A cell value; an integer beyond 2^53 travels as its decimal text.
template <>
struct HandWritten<core::value::Value> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    return types.declare("Value",
                         "/** A cell value; an integer beyond 2^53 travels as its decimal text. */\n"
                         "export type Value =\n"
                         "  | { type: 'null'; value?: null }\n"
                         "  | { type: 'text'; value: string }\n"
                         "  | { type: 'integer'; value: number | string }\n"
                         "  | { type: 'number'; value: number }\n"
                         "  | { type: 'boolean'; value: boolean }\n"
                         "  | { type: 'decimal'; value: string }\n"
                         "  | { type: 'date'; value: string }\n"
                         "  | { type: 'time'; value: string }\n"
                         "  | { type: 'timestamp'; value: string };\n");
  }
};

// "third", "fit", or {"cells": count}.
template <>
struct HandWritten<core::design::LabelWidth> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts&) {
    return "'third' | 'fit' | { cells: Whole }";
  }
};

// The totals a report sends: the list of its totals.
template <>
struct HandWritten<core::report::SentTotals> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    return types.template type<decltype(core::report::SentTotals::totals)>();
  }
  template <class Ts>
  static bool looser(Ts& types) {
    return types.template sends_looser<decltype(core::report::SentTotals::totals)>();
  }
};

// The relationship's own keys beside the six listing keys.
template <>
struct HandWritten<core::relate::Related> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    const std::string relationship = types.template type<core::relate::Relationship>();
    const std::string listing = types.members(json::Codec<core::relate::Related>::listing);
    return types.declare("Related", "export type Related = " + relationship + " & {\n" + listing + "};\n");
  }
};

// The criterion's own keys beside its test's "test" and "value".
template <>
struct HandWritten<core::find::Criterion> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    const std::string test = types.template type<core::find::Test>();
    return types.declare("Criterion",
                         "export type Criterion = {\n  field: string;\n  via?: string;\n  variable?: string;\n"
                         "  variable_test?: " +
                             test + ";\n} & " + test + ";\n");
  }
};

// Only the settings that differ from the plain display are written, so each may be missing.
template <>
struct HandWritten<core::schema::Shown> {
  static constexpr bool known = true;
  // Read as the record of these members, though written leaving out the plain ones.
  static constexpr std::string_view record_name = "Shown";
  static constexpr auto read_members = core::schema::shown_detail::members;
  template <class Ts>
  static std::string ts(Ts& types) {
    const std::string date = types.template type<core::schema::DateShown>();
    return types.declare("Shown", "export type Shown = {\n  separator?: boolean;\n  date?: " + date + ";\n};\n");
  }
};

// A refusal, as the page receives it.
template <>
struct HandWritten<core::value::CommandError> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    types.declare("Said",
                  "/** A user-facing message: a key (without the \"engine.\" prefix) and text parameters. */\n"
                  "export type Said = {\n  key: string;\n  params: Record<string, string>;\n};\n");
    types.declare("StrandedRecords",
                  "/** Records of another table that one edit of a commit would leave matching nothing. */\n"
                  "export type StrandedRecords = {\n  at: number;\n  relationship: string;\n  table: string;\n"
                  "  count: number;\n  fields: string[];\n};\n");
    return types.declare("CommandError",
                         "export type CommandError =\n"
                         "  | { error: 'not_found'; data: { what: string; said: Said | null } }\n"
                         "  | { error: 'conflict'; data: { what: string; said: Said | null; at?: number; stranded?: "
                         "StrandedRecords[] } }\n"
                         "  | { error: 'stale'; data: { table: string; rows: Json[] } }\n"
                         "  | { error: 'invalid'; data: { message: string; said: Said | null; at?: number } }\n"
                         "  | { error: 'denied'; data: { action: string; said: Said | null } }\n"
                         "  | { error: 'internal'; data: { message: string } };\n");
  }
};

// The window commands' own answers: null, and an answer written
// elsewhere (the engine's, or a record's own text) that travels as the record it holds.
template <>
struct HandWritten<shell::Nothing> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts&) {
    return "null";
  }
};
template <class Of>
struct HandWritten<shell::Written<Of>> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    return types.template type<Of>();
  }
};
template <>
struct HandWritten<shell::Written<core::protocol::Response>> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts&) {
    return "EngineResponse";
  }
};

// An update: the offer, or the keeper that manages updates instead.
template <>
struct HandWritten<std::variant<app::UpdateOffer, app::UpdateManaged>> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    // Named one after the other: the operands of `+` may be evaluated in either order, and each
    // call declares its type, so the printed file's order would change with the compiler.
    std::string offer = types.template type<app::UpdateOffer>();
    std::string managed = types.template type<app::UpdateManaged>();
    return offer + " | " + managed;
  }
};

// A typed import path: declined or confirmed as a file, or a confirmed folder's scan.
template <>
struct HandWritten<import::TypedImportAnswer> {
  static constexpr bool known = true;
  template <class Ts>
  static std::string ts(Ts& types) {
    return "boolean | " + types.template type<import::FolderScan>();
  }
};

}  // namespace velk::tools
