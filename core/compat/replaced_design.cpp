// Reading a stored form, macro or report for the older-desk steps.
#include "core/compat/replaced_design.hpp"

#include "core/json/json.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::compat {
namespace {

template <class T>
velk::Expected<std::optional<T>, CoreError> read_stored(const Connection& db, std::string_view sql,
                                                        const auto&... keys) {
  auto text = db.first_text(sql, keys...);
  if (!text) return std::unexpected(CoreError(text.error()));
  if (!*text) return std::optional<T>();
  auto design = json::from_text<T>(**text);
  if (!design) return std::optional<T>();
  return std::optional<T>(std::move(*design));
}

}  // namespace

std::string stored_lookup_name(const std::optional<std::string>& rename_from, std::string_view name) {
  return std::string(trim_white_space(rename_from ? std::string_view(*rename_from) : name));
}

velk::Expected<std::optional<Form>, CoreError> stored_form(const Connection& db, std::string_view table,
                                                           std::string_view name) {
  return read_stored<Form>(db, "SELECT definition FROM _sys_forms WHERE table_ident = ?1 AND name = ?2",
                           std::string(table), std::string(name));
}

velk::Expected<std::optional<Macro>, CoreError> stored_macro(const Connection& db, std::string_view table,
                                                             std::string_view name) {
  return read_stored<Macro>(db, "SELECT definition FROM _sys_macros WHERE table_ident = ?1 AND name = ?2",
                            std::string(table), std::string(name));
}

velk::Expected<std::optional<Report>, CoreError> stored_report(const Connection& db, std::string_view table,
                                                               std::string_view name) {
  auto report = read_stored<Report>(db, "SELECT definition FROM _sys_reports WHERE name = ?1", std::string(name));
  if (!report || !*report) return report;
  if ((*report)->table != table) return std::optional<Report>();
  return report;
}

}  // namespace velk::core::compat
