// Checking, listing, saving and removing text styles.
#include "core/design_store/styles.hpp"

#include <cctype>

#include <fmt/format.h>

#include "core/design_store/design_rewrites.hpp"
#include "core/design_store/style_wearers.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::design_store {

velk::Expected<bool, CoreError> style_exists(const Connection& db, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM _sys_styles WHERE name = ?1", std::string(name));
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

namespace {

bool is_colour(std::string_view colour) {
  if (colour.size() != 7 || colour[0] != '#') return false;
  for (char c : colour.substr(1)) {
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

struct StyleRow {
  std::string name;
  std::string definition;
  std::string created_at;
  std::string updated_at;
};

velk::Expected<std::vector<StyleRow>, CoreError> style_rows(const Connection& db) {
  auto stmt =
      db.prepare("SELECT name, definition, created_at, updated_at FROM _sys_styles ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<StyleRow> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_optional_text(0).value_or(""), stmt->column_optional_text(1).value_or(""),
                    stmt->column_optional_text(2).value_or(""), stmt->column_optional_text(3).value_or("")});
  }
  return rows;
}

velk::Expected<void, CoreError> write_style(ChangeRun& run, const Style& style, const std::optional<std::string>& kept,
                                            const std::string& definition) {
  if (kept) {
    auto had = style_exists(run.db(), *kept);
    if (!had) return std::unexpected(had.error());
    if (!*had) {
      return refuse(fmt::format("there is no style called '{}' to keep", *kept),
                    said("design.noStyleKept", {{"name", *kept}}));
    }
  }
  if (!kept || *kept != style.name) {
    auto taken = style_exists(run.db(), style.name);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) {
      return refuse(fmt::format("there is already a style called '{}' \u2014 choose another name", style.name),
                    said("design.styleTaken", {{"name", style.name}}));
    }
  }
  if (!kept) return run.run("INSERT INTO _sys_styles (name, definition) VALUES (?1, ?2)", style.name, definition);
  if (auto done = run.run("UPDATE _sys_styles SET name = ?2, definition = ?3, updated_at = datetime('now')\n"
                          "             WHERE name = ?1",
                          *kept, style.name, definition);
      !done) {
    return done;
  }
  if (*kept == style.name) return {};
  return rewrite_style_name(run, *kept, style.name);
}

}  // namespace

velk::Expected<Style, CoreError> check_style(const Style& given) {
  Style style = given;
  style.name = std::string(trim_white_space(style.name));
  if (style.name.empty()) return refuse("a style needs a name", said("design.styleNeedsName"));
  if (style.size_pt < smallest_style_pt || style.size_pt > largest_style_pt) {
    return refuse("a style's size wants to be between 6 and 96 points \u2014 these go on paper", said("style.size"));
  }
  if (!is_colour(style.color)) {
    return refuse("a colour is six hex digits after a '#', like #1d4ed8", said("style.colour"));
  }
  for (char& c : style.color) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return style;
}

velk::Expected<std::vector<SavedStyle>, CoreError> read_saved_styles(const Connection& db) {
  auto rows = style_rows(db);
  if (!rows) return std::unexpected(rows.error());
  std::vector<SavedStyle> out;
  for (StyleRow& row : *rows) {
    auto style = json::from_text<Style>(row.definition);
    if (!style)
      return std::unexpected(CoreError(errors::Json{"a stored style cannot be read: " + style.error().text()}));
    out.push_back({std::move(*style), std::move(row.created_at), std::move(row.updated_at)});
  }
  return out;
}

velk::Expected<std::vector<std::string>, CoreError> existing_style_names(const Connection& db,
                                                                         const UnreadableStyle& unreadable) {
  auto rows = style_rows(db);
  if (!rows) return std::unexpected(rows.error());
  std::vector<std::string> names;
  for (const StyleRow& row : *rows) {
    auto style = json::from_text<Style>(row.definition);
    if (style) {
      names.push_back(std::move(style->name));
    } else if (unreadable) {
      unreadable(row.name, style.error().text());
    }
  }
  return names;
}

velk::Expected<Style, CoreError> save_style(const Connection& db, const Style& given,
                                            const std::optional<std::string>& rename_from,
                                            const ChangeSettings& settings) {
  auto style = check_style(given);
  if (!style) return style;
  const std::string definition = json::to_text(*style);
  std::optional<std::string> kept;
  if (rename_from && !trim_white_space(*rename_from).empty()) kept = std::string(trim_white_space(*rename_from));
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = write_style(*run, *style, kept, definition); !done) return std::unexpected(done.error());
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return style;
}

velk::Expected<void, CoreError> remove_style(const Connection& db, std::string_view name) {
  auto wearers = style_wearers(db, name);
  if (!wearers) return std::unexpected(wearers.error());
  if (!wearers->empty()) return std::unexpected(in_use_refusal(*wearers, name));
  auto done = db.run("DELETE FROM _sys_styles WHERE name = ?1", std::string(name));
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace velk::core::design_store
