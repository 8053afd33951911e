// The words of an update import: the match check, rows that cannot be told apart, and what stops a run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/records/import_answers.hpp"
#include "import/words/import_words.hpp"

namespace velk::import::words {

Remark match_none(std::string_view table);
Remark match_many(std::uint64_t most);
Remark match_twice(std::string_view field);
Remark match_unaimed(std::string_view field);
Remark several(std::uint64_t row, const std::vector<Held>& held, const std::vector<std::int64_t>& records);
Remark same_record(std::int64_t record, const std::vector<Held>& held, const std::vector<std::uint64_t>& rows);
Remark same_new(const std::vector<Held>& held, const std::vector<std::uint64_t>& rows);
Remark cannot_add(std::string_view table, std::uint64_t count);
Remark update_unfilled(std::string_view table, const std::vector<std::string>& fields, std::uint64_t count);
Remark narrowed(std::string_view table);
Remark narrowed_unsaid(std::string_view table);
Remark unread(std::string_view table);
Remark file_changed(std::string_view table);
Remark choice_changed(std::string_view table);
Remark record_changed(std::string_view table, std::int64_t record, std::uint64_t row);
Remark record_gone(std::string_view table, std::int64_t record, std::uint64_t row);
Remark record_busy(std::string_view table, std::int64_t record, std::uint64_t row, std::string_view holder);
Remark stopped(std::string_view table, std::uint64_t count);

// "'{field}' will be widened to hold {holds}, so that n values fit."
Remark widen(std::string_view field, const core::value::FieldType& to, std::uint64_t count);
// "'{field}' could not be widened to hold {holds}: {why}", as the cause of a failure wrapper.
core::value::CommandError widen_refused(std::string_view field, const core::value::FieldType& to,
                                        const core::value::CommandError& why);

}  // namespace velk::import::words
