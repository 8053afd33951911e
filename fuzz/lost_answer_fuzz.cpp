// Fuzz target for how a desk looks up a save whose answer a cut lost: the host's reading of the
// records and of their history, any bytes, with the save's own versions at any value, ends in one
// finding, a save that finds itself stored is one every record of which stands past its version,
// and one put onto newer versions names each record at the version it stands at.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "core/protocol/catalogue/record_rows.hpp"
#include "net/desk/lost_answer.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace data_ns = velk::core::data;
  // The save's version first, so that the ends of the range are met; then the records, a newline,
  // and the history of each record the save names.
  std::int64_t version = 0;
  if (size < sizeof version) return 0;
  std::memcpy(&version, data, sizeof version);
  const std::string_view text(reinterpret_cast<const char*>(data) + sizeof version, size - sizeof version);
  const auto cut = text.find('\n');
  auto read = velk::core::json::from_text<data_ns::Records>(text.substr(0, cut));
  if (!read) return 0;
  std::map<std::int64_t, data_ns::History> histories;
  if (cut != std::string_view::npos) {
    if (auto history = velk::core::json::from_text<data_ns::History>(text.substr(cut + 1))) {
      for (const auto& row : read->rows) histories.emplace(row.id, *history);
    }
  }
  data_ns::CommitEditArgs args;
  args.table = "t";
  for (const auto& row : read->rows) {
    data_ns::row_edit::Update update{row.id, version, {}};
    for (const auto& column : read->columns) update.values.emplace(column, velk::core::value::Value::text("x"));
    args.edits.emplace_back(std::move(update));
    if (args.edits.size() >= 64) break;
  }
  if (args.edits.empty()) return 0;
  const auto save = velk::core::protocol::Command::make<velk::core::protocol::kinds::commit_edit>(std::move(args));
  const auto moved = velk::net::moved_on_past(save, *read);
  check(moved.size() <= read->rows.size());
  const auto found = velk::net::find_save(save, *read, "clerk", histories);
  if (found == velk::net::SaveFound::stored) {
    for (const auto& edit : save.args<velk::core::protocol::kinds::commit_edit>().edits) {
      const auto id = std::get<data_ns::row_edit::Update>(edit).id;
      const auto row = std::ranges::find(read->rows, id, &data_ns::Row::id);
      check(row != read->rows.end() && row->version > version);
    }
  }
  // A save put onto newer versions names the very records at the versions they stand at.
  if (const auto rebased = velk::net::rebased_save(save, *read, histories)) {
    for (const auto& edit : rebased->args<velk::core::protocol::kinds::commit_edit>().edits) {
      const auto& update = std::get<data_ns::row_edit::Update>(edit);
      const auto row = std::ranges::find(read->rows, update.id, &data_ns::Row::id);
      check(row != read->rows.end() && row->version == update.version);
    }
  }
  return 0;
}
