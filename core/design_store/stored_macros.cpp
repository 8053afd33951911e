// Stored macros read from and written as their JSON records (one record family per file).
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {

velk::Expected<std::vector<StoredDesign<Macro>>, CoreError> stored_macros(const Connection& db,
                                                                          std::string_view table) {
  return read_designs<Macro>(design_rows(db, DesignPlace::macros, table),
                             [](const std::string& text) { return json::from_text<Macro>(text); });
}

std::string design_text(const Macro& design) { return json::to_text(design); }

}  // namespace velk::core::design_store
