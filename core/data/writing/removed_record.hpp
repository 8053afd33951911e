// RemovedRecord: an exact copy of a record a commit deleted, kept so it can be put back, and
// the text form the engine's list of recently deleted records holds it in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/sql_value.hpp"

namespace velk::core::data {

struct RemovedRecord {
  std::vector<std::string> columns;  // _id, _version, the audit columns when present, the stored fields
  std::vector<SqlValue> values;      // as the database held them, in column order
  std::int64_t id = 0;
  bool operator==(const RemovedRecord&) const = default;
};

// Every storage class survives the round trip bit for bit (reals, invalid UTF-8 and blobs included).
std::string removed_record_text(const RemovedRecord& record);
std::optional<RemovedRecord> removed_record_from_text(std::string_view text);

}  // namespace velk::core::data
