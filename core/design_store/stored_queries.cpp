// Stored queries read from and written as their JSON records (one record family per file).
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {

velk::Expected<std::vector<StoredDesign<Query>>, CoreError> stored_queries(const Connection& db) {
  return read_designs<Query>(design_rows(db, DesignPlace::queries),
                             [](const std::string& text) { return json::from_text<Query>(text); });
}

std::string design_text(const Query& design) { return json::to_text(design); }

}  // namespace velk::core::design_store
