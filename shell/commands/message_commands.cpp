// The mail-file commands: choosing a folder of saved messages, reading or filing its files in
// parts, and opening a filed message's kept original with the system.
#include <gio/gio.h>

#include <filesystem>

#include "app/mail_folder.hpp"
#include "core/json/json.hpp"
#include "core/mail/message_reading_args.hpp"
#include "core/protocol/command.hpp"
#include "core/value/command_error_json.hpp"
#include "shell/commands/handlers.hpp"
#include "shell/path_text.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

// One request carries at most this many files and bytes of them; a folder of any size reaches
// the database as a series of bounded requests.
constexpr std::size_t batch_files = 500;
constexpr std::uint64_t batch_bytes = 33'554'432;

Reply refusal(core::CommandError error) { return Reply::reject(command_error_tree(error)); }

Json refused_entry(std::string_view name, const core::CommandError& error) {
  core::MessageRead entry;
  entry.name = std::string(name);
  entry.refused = error;
  return Json::parse(core::json::to_text(entry));
}

// The data of the engine's answer when it is the expected kind, else the internal error.
std::expected<Json, Reply> answer_data(const std::string& text, std::string_view kind, std::string_view what) {
  Json answer = Json::parse(text, nullptr, false);
  if (!answer.is_object() || answer.value("response", "") != kind || !answer.contains("data")) {
    return std::unexpected(refusal(core::CommandError::internal("the host answered " + text + " to " + std::string(what))));
  }
  return std::move(answer["data"]);
}

// Runs one batch of files as read_messages or add_messages; its entries, in the files' order.
std::expected<Json, Reply> run_batch(CallContext& call, const std::string& table, std::vector<core::MessageFile> files,
                                     bool file) {
  core::MessageFilesArgs args{table, std::move(files), std::nullopt};
  const core::Command command = file ? core::Command::make<core::CommandKind::add_messages>(std::move(args))
                                     : core::Command::make<core::CommandKind::read_messages>(std::move(args));
  EngineAnswer answer = call.desk->run_command(command);
  if (!answer) return std::unexpected(Reply::reject(std::move(answer.error())));
  auto data = answer_data(*answer, "messages_read", "a batch of messages");
  if (data && !data->is_array()) return std::unexpected(refusal(core::CommandError::internal("the host answered " + *answer + " to a batch of messages")));
  return data;
}

}  // namespace

Reply handle_choose_message_folder(CallContext& call) {
  DialogRequest request;
  request.kind = DialogKind::folder;
  const std::optional<fs::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty() || !picked->is_absolute()) return Reply::resolve();
  auto listing = app::list_message_folder(*picked);
  if (!listing) return refusal(listing.error());
  call.shell.windows().grant_message_folder(listing->folder);
  return Reply::resolve_text(core::json::to_text(*listing));
}

Reply handle_message_folder_part(CallContext& call) {
  const std::string& folder = call.args.text("folder");
  if (!call.shell.windows().may_read_message_folder(folder)) {
    return refusal(core::CommandError::invalid(ungranted_path_message(folder)));
  }
  const std::string& table = call.args.text("table");
  const bool file = call.args.boolean("file");
  const std::vector<std::string> names = call.args.text_list("names");

  // Each name's entry: a refusal made here at once, or the engine's, filled in batch by batch.
  std::vector<Json> entries(names.size());
  std::vector<std::size_t> waiting;  // the entries of the batch being gathered
  std::vector<core::MessageFile> batch;
  std::uint64_t bytes = 0;
  auto send = [&]() -> std::optional<Reply> {
    if (batch.empty()) return std::nullopt;
    auto answered = run_batch(call, table, std::move(batch), file);
    if (!answered) return std::move(answered.error());
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      entries[waiting[i]] = i < answered->size() ? std::move((*answered)[i]) : Json(nullptr);
    }
    batch.clear();
    waiting.clear();
    bytes = 0;
    return std::nullopt;
  };
  for (std::size_t at = 0; at < names.size(); ++at) {
    auto read = app::read_folder_file(fs::path(folder), names[at]);
    if (!read) {
      entries[at] = refused_entry(names[at], read.error());
      continue;
    }
    if (batch.size() == batch_files || (!batch.empty() && bytes + read->size() > batch_bytes)) {
      if (auto failed = send()) return std::move(*failed);
    }
    bytes += read->size();
    waiting.push_back(at);
    batch.push_back({names[at], {std::move(*read)}});
  }
  if (auto failed = send()) return std::move(*failed);
  return Reply::resolve(Json(std::move(entries)));
}

Reply handle_open_original(CallContext& call) {
  core::ReadOriginalArgs args{call.args.text("table"), call.args.integer("id")};
  EngineAnswer answer = call.desk->run_command(core::Command::make<core::CommandKind::read_original>(std::move(args)));
  if (!answer) return Reply::reject(std::move(answer.error()));
  auto data = answer_data(*answer, "original", "an original");
  if (!data) return std::move(data.error());
  auto original = core::json::from_text<core::Original>(data->dump());
  if (!original) {
    return refusal(core::CommandError::internal("the host answered " + *answer + " to an original"));
  }
  auto written = call.shell.originals().write(original->name, original->bytes.bytes);
  if (!written) return refusal(core::CommandError::internal("the original could not be written to open it: " + written.error()));
  const std::string path = path_text(*written);
  call.shell.windows().journal("opened original " + path);
  gchar* uri = g_filename_to_uri(written->c_str(), nullptr, nullptr);
  if (uri == nullptr) return refusal(core::CommandError::internal(path + " could not be opened: it is not a path on this computer"));
  const std::string address(uri);
  g_free(uri);
  if (auto opened = call.shell.host().open_with_system(address); !opened) {
    return refusal(core::CommandError::internal(path + " could not be opened: " + opened.error()));
  }
  return Reply::resolve();
}

}  // namespace velk::shell
