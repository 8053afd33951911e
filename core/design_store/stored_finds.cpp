// Stored finds read from and written as their JSON records (one record family per file).
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {

velk::Expected<std::vector<StoredDesign<Find>>, CoreError> stored_finds(const Connection& db, std::string_view table) {
  return read_designs<Find>(design_rows(db, DesignPlace::finds, table),
                            [](const std::string& text) { return json::from_text<Find>(text); });
}

std::string design_text(const Find& design) { return json::to_text(design); }

}  // namespace velk::core::design_store
