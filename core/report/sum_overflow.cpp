// The refusal a sum past 64 bits gives.
#include "core/report/sum_overflow.hpp"

#include <string>
#include <utility>

#include "core/value/said/said_build.hpp"

namespace velk::core::report {

bool is_integer_overflow(const CoreError& error) {
  const auto* sqlite = error.as<errors::Sqlite>();
  return sqlite != nullptr && sqlite->error.message.find("integer overflow") != std::string::npos;
}

CoreError worded_sum_overflow(CoreError error) {
  if (!is_integer_overflow(error)) return error;
  return with_said(CoreError::invalid("these whole numbers add up to more than the largest whole number the database "
                                      "can hold \u2014 total fewer records, or total a field that holds numbers with "
                                      "decimals"),
                   said("design.sumTooLarge"));
}

}  // namespace velk::core::report
