// The JSON forms of Grid, GridColumn, SavedGrid, GridDeleted, Style, Align, SavedStyle and App.
#pragma once

#include "core/design/app.hpp"
#include "core/design/grid.hpp"
#include "core/design/style.hpp"
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core {

// A column's width is left out when absent.
constexpr auto describe(json::For<GridColumn>) {
  namespace j = json;
  return j::record("Column", j::member("field", &GridColumn::field),
                   j::member("width", &GridColumn::width, j::omit_default));
}

constexpr auto describe(json::For<Grid>) {
  namespace j = json;
  return j::record("Grid", j::member("name", &Grid::name), j::member("columns", &Grid::columns, j::defaulted));
}

constexpr auto describe(json::For<SavedGrid>) {
  namespace j = json;
  return j::record("SavedGrid", j::member("grid", &SavedGrid::grid), j::member("created_at", &SavedGrid::created_at),
                   j::member("updated_at", &SavedGrid::updated_at));
}

// The payload of the answer grid_deleted (a struct variant of Response).
constexpr auto describe(json::For<GridDeleted>) {
  namespace j = json;
  return j::record("GridDeleted", j::member("steps", &GridDeleted::steps));
}

constexpr auto describe(json::For<Align>) { return json::names<Align>("Align", "left", "center", "right"); }

// All six keys are always written, defaults included.
constexpr auto describe(json::For<Style>) {
  namespace j = json;
  return j::record("Style", j::member("name", &Style::name), j::member("size_pt", &Style::size_pt),
                   j::member("bold", &Style::bold, j::defaulted), j::member("italic", &Style::italic, j::defaulted),
                   j::member("align", &Style::align, j::defaulted), j::member("color", &Style::color, j::defaulted));
}

constexpr auto describe(json::For<SavedStyle>) {
  namespace j = json;
  return j::record("SavedStyle", j::member("style", &SavedStyle::style),
                   j::member("created_at", &SavedStyle::created_at), j::member("updated_at", &SavedStyle::updated_at));
}

constexpr auto describe(json::For<App>) {
  namespace j = json;
  return j::record("App", j::member("name", &App::name), j::member("tables", &App::tables));
}

}  // namespace velk::core

namespace velk::core::json {

// Plain names: buffered content may not give them by position.
template <>
struct Codec<Align> : StrictNamesCodec<Align> {};

}  // namespace velk::core::json
