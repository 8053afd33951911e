// Reading or filing a part of a mail folder as a series of bounded batches, and putting the
// engine's answers back in the order of the names. Kept apart from the window command so that an
// engine's odd answer (too many entries, a failure halfway) can be shown to leave no filed file
// reported as failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/json/parsed_value.hpp"
#include "core/mail/records/message_reading_args.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::shell {

// One request carries at most this many files and bytes of them; a folder of any size reaches
// the database as a series of bounded requests.
inline constexpr std::size_t batch_files = 500;
inline constexpr std::uint64_t batch_bytes = 33'554'432;

struct BatchLimits {
  std::size_t files = batch_files;
  std::uint64_t bytes = batch_bytes;
};

using ReadMailFile = std::function<velk::Expected<core::mail::ByteList, core::value::CommandError>(std::string_view)>;
// The engine's `messages_read` entries for one batch, or why it answered none.
using RunMailBatch = std::function<velk::Expected<core::json::Content::Seq, core::value::CommandError>(
    std::vector<core::mail::MessageFile>)>;

// One entry per name, as JSON text, in the names' order. The engine's entries beyond a batch's
// files are ignored. A batch that fails before any was answered fails the whole part; one that
// fails later leaves the entries already answered as they were (those files are filed) and refuses
// its own files and the rest with its error, since none of them was sent or kept.
velk::Expected<std::vector<std::string>, core::value::CommandError> run_in_batches(
    const std::vector<std::string>& names, const ReadMailFile& read, const RunMailBatch& run, BatchLimits limits = {});

}  // namespace velk::shell
