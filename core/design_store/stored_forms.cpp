// Stored forms read from and written as their JSON records (one record family per file).
#include "core/design_store/stored_design.hpp"
#include "core/json/json.hpp"

namespace velk::core::design_store {

velk::Expected<std::vector<StoredDesign<Form>>, CoreError> stored_forms(const Connection& db) {
  return read_designs<Form>(design_rows(db, DesignPlace::forms),
                            [](const std::string& text) { return json::from_text<Form>(text); });
}

std::string design_text(const Form& design) { return json::to_text(design); }

}  // namespace velk::core::design_store
