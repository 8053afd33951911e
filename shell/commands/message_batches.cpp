// Reading or filing a part of a mail folder in bounded batches.
#include "shell/commands/message_batches.hpp"

#include <optional>
#include <utility>

#include "core/json/json.hpp"

namespace velk::shell {
namespace {

namespace json = core::json;

std::string refused_entry(std::string_view name, const core::value::CommandError& error) {
  core::mail::MessageRead entry;
  entry.name = std::string(name);
  entry.refused = error;
  return json::to_text(entry);
}

}  // namespace

velk::Expected<std::vector<std::string>, core::value::CommandError> run_in_batches(
    const std::vector<std::string>& names, const ReadMailFile& read, const RunMailBatch& run, BatchLimits limits) {
  // Each name's entry: a refusal made here at once, or the engine's, filled in batch by batch.
  std::vector<std::string> entries(names.size());
  std::vector<std::size_t> waiting;  // the entries of the batch being gathered
  std::vector<core::mail::MessageFile> batch;
  std::uint64_t bytes = 0;
  bool any_answered = false;
  std::optional<core::value::CommandError> stopped;  // the failure that ended the sending

  auto send = [&]() -> velk::Expected<void, core::value::CommandError> {
    if (batch.empty()) return {};
    const std::size_t sent = batch.size();
    auto answered = run(std::move(batch));
    batch.clear();
    if (answered && answered->size() < sent) {
      answered = std::unexpected(
          core::value::CommandError::internal("the database answered " + std::to_string(answered->size()) +
                                              " entries for a batch of " + std::to_string(sent) + " messages"));
    }
    if (!answered) {
      if (!any_answered) return std::unexpected(std::move(answered.error()));
      stopped = answered.error();
      for (const std::size_t at : waiting) entries[at] = refused_entry(names[at], *stopped);
    } else {
      // Entries beyond the files sent answer nothing that was asked.
      for (std::size_t i = 0; i < waiting.size(); ++i) entries[waiting[i]] = json::content_text((*answered)[i]);
      any_answered = true;
    }
    waiting.clear();
    bytes = 0;
    return {};
  };

  for (std::size_t at = 0; at < names.size(); ++at) {
    if (stopped) {
      entries[at] = refused_entry(names[at], *stopped);
      continue;
    }
    auto file = read(names[at]);
    if (!file) {
      entries[at] = refused_entry(names[at], file.error());
      continue;
    }
    if (batch.size() == limits.files || (!batch.empty() && bytes + file->size() > limits.bytes)) {
      if (auto sent = send(); !sent) return std::unexpected(std::move(sent.error()));
      if (stopped) {
        entries[at] = refused_entry(names[at], *stopped);
        continue;
      }
    }
    bytes += file->size();
    waiting.push_back(at);
    batch.push_back({names[at], {std::move(*file)}});
  }
  if (auto sent = send(); !sent) return std::unexpected(std::move(sent.error()));
  return entries;
}

}  // namespace velk::shell
