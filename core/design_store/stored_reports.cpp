// Stored reports read from and written as their JSON records (one record family per file).
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {

velk::Expected<std::vector<StoredDesign<Report>>, CoreError> stored_reports(const Connection& db) {
  return read_designs<Report>(design_rows(db, DesignPlace::reports),
                              [](const std::string& text) { return json::from_text<Report>(text); });
}

std::string design_text(const Report& design) { return json::to_text(design); }

}  // namespace velk::core::design_store
