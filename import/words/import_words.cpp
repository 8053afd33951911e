// Import messages: counted forms, lists inside Saids, row places, engine error words and wrappers.
#include "import/words/import_words.hpp"

#include "core/value/overload.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::import {
namespace {

std::string in_quotes(std::string_view name) { return "'" + std::string(name) + "'"; }

Remark remark(std::string_view key, std::string text,
              std::initializer_list<std::pair<std::string_view, std::string>> params) {
  return {std::move(text), core::value::said(key, params)};
}

std::string count_text(std::uint64_t n) { return std::to_string(n); }

// The key of a cause that leaves it unknown what the host stored: the link lost after the request
// was written, or an answer that could not be read; empty for any other.
std::string_view outcome_unknown(const core::value::CommandError& cause) {
  const auto* invalid = std::get_if<core::value::command_error::Invalid>(&cause.kind);
  if (!invalid || !invalid->said) return {};
  const std::string& key = invalid->said->key;
  return key == "net.changeNotKnown" || key == "net.replyGarbled" ? std::string_view(key) : std::string_view();
}

}  // namespace

std::string list_text(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

std::string names_text(const std::vector<std::string>& names) {
  std::vector<std::string> items;
  for (const auto& n : names) items.push_back(in_quotes(n));
  return list_text(items);
}

core::value::Said add_names(core::value::Said said, std::string_view name, const std::vector<std::string>& names) {
  std::vector<core::value::SaidItem> items;
  for (const auto& n : names) items.push_back({in_quotes(n), core::value::said("import.named", {{"name", n}})});
  return core::value::add_said_list(std::move(said), name, items);
}

MessagePart row_place(std::optional<std::uint64_t> row, const std::vector<Held>& held) {
  if (!row) return {};
  const std::string number = count_text(*row);
  if (held.empty())
    return {", at row " + number + " of the file", core::value::said("import.atRow", {{"row", number}})};
  std::vector<std::string> texts;
  std::vector<core::value::SaidItem> items;
  for (const auto& [field, value] : held) {
    texts.push_back(field + " is " + value);
    items.push_back({texts.back(), core::value::said("import.holds", {{"field", field}, {"value", value}})});
  }
  core::value::Said said =
      core::value::add_said_list(core::value::said("import.atRowWhere", {{"row", number}}), "held", items);
  return {", at row " + number + " of the file where " + list_text(texts), std::move(said)};
}

MessagePart engine_error_words(const core::value::CommandError& error) {
  using namespace core::value::command_error;
  return std::visit(
      core::value::Overload{
          [](const NotFound& e) {
            return MessagePart{"There is no " + e.what,
                               core::value::add_said_part(core::value::said("import.missing"), "what", e.what, e.said)};
          },
          [](const Conflict& e) { return MessagePart{e.what, e.said}; },
          [](const Stale& e) {
            return MessagePart{count_text(e.rows.size()) + (e.rows.size() == 1 ? " record" : " records") + " in '" +
                                   e.table + "' changed since you read them",
                               std::nullopt};
          },
          [](const Invalid& e) { return MessagePart{e.message, e.said}; },
          [](const Denied& e) {
            return MessagePart{
                "You are not allowed to " + e.action,
                core::value::add_said_part(core::value::said("import.denied"), "action", e.action, e.said)};
          },
          [](const Internal& e) {
            return MessagePart{"Something went wrong inside the database: " + e.message, std::nullopt};
          },
      },
      error.kind);
}

ImportError stopping(const Remark& remark) {
  core::value::CommandError error = core::value::CommandError::invalid(remark.message);
  error.with_said(remark.said);
  return EngineError{std::move(error)};
}

ImportError failure_wrapper(Wrapper wrapper, std::string_view table, const core::value::CommandError& cause,
                            const MessagePart& where, const std::vector<std::string>& widened) {
  const MessagePart why = engine_error_words(cause);
  const std::string head = why.text + where.text + " — ";
  const std::string name = in_quotes(table);
  std::string key;
  std::string text;
  // Whatever the import was about to say of its table, a lost answer does not tell it: the person
  // is told how to see what the host holds before importing again, which would double the rows.
  if (const std::string_view unknown = outcome_unknown(cause); !unknown.empty()) {
    const core::value::Said& told = *std::get<core::value::command_error::Invalid>(cause.kind).said;
    const std::string advice = " cannot be told from here. Once connected again, look at " + name +
                               " and its history before importing again, so that nothing is imported twice.";
    core::value::CommandError error;
    if (unknown == "net.changeNotKnown") {
      const auto host = told.params.find("host");
      const std::string peer = host == told.params.end() ? std::string("the host") : host->second;
      error = core::value::CommandError::invalid("The connection to " + peer +
                                                 " was lost before the answer came — whether the import reached " +
                                                 name + advice);
      error.with_said(core::value::said("import.linkLostNotKnown", {{"host", peer}, {"table", std::string(table)}}));
    } else {
      error = core::value::CommandError::invalid(why.text + " — whether the import reached " + name + advice);
      error.with_said(core::value::add_said_part(core::value::said("import.notKnown", {{"table", std::string(table)}}),
                                                 "why", why.text, why.said));
    }
    return EngineError{std::move(error)};
  }
  switch (wrapper) {
    case Wrapper::not_kept:
      key = "import.notKept";
      text = head + "nothing was imported, and " + name + " was not kept.";
      break;
    case Wrapper::not_kept_left_behind:
      key = "import.notKeptLeftBehind";
      text = head + "nothing more was imported, and " + name +
             " could not be removed now; it holds the rows that arrived before until the database is next opened, "
             "which removes it.";
      break;
    case Wrapper::nothing_added:
      key = widened.empty() ? "import.nothingAdded" : "import.nothingAddedWidened";
      text = head + "nothing was added to " + name + ".";
      break;
    case Wrapper::nothing_changed:
      key = widened.empty() ? "import.nothingChanged" : "import.nothingChangedWidened";
      text = head + "nothing was changed in " + name + ".";
      break;
    case Wrapper::would_stop:
      key = "import.update.wouldStop";
      text = head + "the import would stop there and change nothing in " + name +
             ". Change the file, then look at the preview again.";
      break;
  }
  core::value::Said said = core::value::said(key, {{"table", std::string(table)}});
  said = core::value::add_said_part(std::move(said), "why", why.text, why.said);
  said = core::value::add_said_part(std::move(said), "where", where.text, where.said);
  if (!widened.empty()) {
    text += " " + names_text(widened) + (widened.size() == 1 ? " was" : " were") +
            " widened all the same, which lost nothing.";
    said = add_names(std::move(said), "fields", widened);
  }
  core::value::CommandError error = core::value::CommandError::invalid(std::move(text));
  error.with_said(std::move(said));
  if (const auto* c = std::get_if<core::value::command_error::Conflict>(&cause.kind); c && c->at) error.with_at(*c->at);
  if (const auto* i = std::get_if<core::value::command_error::Invalid>(&cause.kind); i && i->at) error.with_at(*i->at);
  return EngineError{std::move(error)};
}

namespace words {

Remark file_gone(std::string_view file) {
  return remark("import.fileGone",
                in_quotes(file) + " is no longer where it was; check that it is still there and choose it again.",
                {{"file", std::string(file)}});
}

Remark folder_unreadable(std::string_view folder) {
  return remark(
      "import.folderUnreadable",
      "The folder " + in_quotes(folder) + " could not be read; check that it is still there and that you may open it.",
      {{"folder", std::string(folder)}});
}

Remark file_unreadable(std::string_view file) {
  return remark("import.fileUnreadable",
                in_quotes(file) + " could not be read: it is empty, damaged, or not the kind of file its name says.",
                {{"file", std::string(file)}});
}

Remark quote_never_closed(std::string_view file, std::uint64_t line) {
  const std::string number = count_text(line);
  return remark("import.quoteNeverClosed",
                in_quotes(file) + " could not be read: the quoted value that begins on line " + number +
                    " is never closed, so everything after it would be one value. Close that quote, or write a "
                    "quote inside a value as two (\"\"), and choose the file again.",
                {{"file", std::string(file)}, {"line", number}});
}

Remark workbook_password() {
  return remark("import.workbookPassword",
                "the workbook is protected by a password (it is saved encrypted): open it in the program that made it, "
                "remove the password, save it, and import that copy",
                {});
}

Remark workbook_cipher(std::string_view cipher) {
  const std::string what = "the workbook is protected by a password, under an encryption";
  const std::string rest =
      " that Velkora cannot open: open it in the program that made it, remove the password, save it, and import that "
      "copy";
  if (cipher.empty()) return remark("import.workbookEncryptionUnread", what + rest, {});
  return remark("import.workbookCipherUnread", what + " (" + std::string(cipher) + ")" + rest,
                {{"cipher", std::string(cipher)}});
}

Remark record_too_long(std::string_view file, std::uint64_t line, std::uint64_t megabytes) {
  const std::string number = count_text(line);
  const std::string most = count_text(megabytes);
  return remark("import.recordTooLong",
                in_quotes(file) + " could not be read: the record that begins on line " + number + " runs on past " +
                    most +
                    " MB. Check that the file is delimited text with line breaks, and that every quoted value "
                    "is closed.",
                {{"file", std::string(file)}, {"line", number}, {"most", most}});
}

Remark record_too_wide(std::string_view file, std::uint64_t line, std::uint64_t most) {
  const std::string number = count_text(line);
  const std::string values = count_text(most);
  return remark("import.recordTooWide",
                in_quotes(file) + " could not be read: line " + number + " holds more than " + values +
                    " values, more than a table could take. Check that the delimiter chosen is the one the file uses.",
                {{"file", std::string(file)}, {"line", number}, {"most", values}});
}

Remark encoding_unknown(std::string_view encoding) {
  return remark("import.encodingUnknown",
                in_quotes(encoding) + " is not an encoding a file can be read in here; choose another.",
                {{"encoding", std::string(encoding)}});
}

Remark grew(std::uint64_t count, std::uint64_t then) {
  const std::string now = count == 1 ? "1 column" : count_text(count) + " columns";
  return remark("import.grew",
                "The file has " + now + " now and had " + count_text(then) + " when it was opened — open it again.",
                {{"count", count_text(count)}, {"then", count_text(then)}});
}

Remark field_gone(std::string_view column, std::string_view table) {
  return remark("import.fieldGone",
                "The field chosen for " + in_quotes(column) + " is no longer in " + in_quotes(table) +
                    "; choose the table again.",
                {{"column", std::string(column)}, {"table", std::string(table)}});
}

Remark worked_out(std::string_view field, std::string_view table, std::string_view column) {
  return remark("import.workedOut",
                in_quotes(field) + " is worked out by " + in_quotes(table) +
                    " and cannot be filled from a file; leave " + in_quotes(column) + " out.",
                {{"field", std::string(field)}, {"table", std::string(table)}, {"column", std::string(column)}});
}

Remark read_only(std::string_view field, std::string_view column) {
  return remark("import.readOnly",
                in_quotes(field) + " can be read here but not changed — your role holds it read-only; leave " +
                    in_quotes(column) + " out.",
                {{"field", std::string(field)}, {"column", std::string(column)}});
}

Remark both_fill(std::string_view first, std::string_view second, std::string_view field) {
  return remark("import.bothFill",
                in_quotes(first) + " and " + in_quotes(second) + " would both fill " + in_quotes(field) +
                    "; leave one of them out.",
                {{"first", std::string(first)}, {"second", std::string(second)}, {"field", std::string(field)}});
}

Remark retyped(std::string_view field, std::string_view table) {
  return remark("import.retyped",
                in_quotes(field) + " in " + in_quotes(table) +
                    " is not the type it was when the file was opened; choose the table again.",
                {{"field", std::string(field)}, {"table", std::string(table)}});
}

Remark nothing_aimed(std::string_view table) {
  return remark("import.nothingAimed",
                "No column of the file goes into " + in_quotes(table) + "; choose a field for at least one.",
                {{"table", std::string(table)}});
}

Remark unfilled(std::string_view table, const std::vector<std::string>& fields) {
  const bool one = fields.size() == 1;
  std::string text = names_text(fields) + (one ? " has" : " have") + " to have a value in every record of " +
                     in_quotes(table) + ", and no column of the file fills " + (one ? "it." : "them.");
  return {std::move(text),
          add_names(core::value::said("import.unfilled", {{"table", std::string(table)}}), "fields", fields)};
}

Remark doubles(std::string_view table, std::uint64_t count) {
  const std::string held = count == 1 ? "1 record" : count_text(count) + " records";
  return remark("import.doubles",
                in_quotes(table) + " already holds " + held + "; nothing in it stops the same record arriving twice.",
                {{"table", std::string(table)}, {"count", count_text(count)}});
}

Remark too_big(std::uint64_t rows, std::uint64_t fit) {
  return remark("import.tooBig",
                "This file is too big to send to the computer that holds the database in one go (" + count_text(rows) +
                    " rows). Split it into files of about " + count_text(fit) +
                    " rows each, and import them one after another.",
                {{"rows", count_text(rows)}, {"fit", count_text(fit)}, {"count", count_text(fit)}});
}

}  // namespace words
}  // namespace velk::import
