// The mail-file commands: choosing a folder of saved messages, reading or filing its files in
// parts, and opening a filed message's kept original with the system.
#include <gio/gio.h>

#include <filesystem>

#include "app/messages/mail_folder.hpp"
#include "core/json/json.hpp"
#include "core/json/parsed_value.hpp"
#include "core/json/path_text.hpp"
#include "core/mail/records/message_reading_args.hpp"
#include "core/protocol/catalogue/message_rows.hpp"
#include "core/protocol/command.hpp"
#include "shell/commands/window_handlers.hpp"
#include "shell/commands/message_batches.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

namespace json = core::json;

// The data of the engine's answer when it is the expected kind, else the internal error; held as the
// engine wrote it, keys in its order.
velk::Expected<json::Content, core::value::CommandError> engine_data(const std::string& text, std::string_view kind,
                                                                     std::string_view what) {
  auto answer = json::content_from_text(text);
  const json::Content* response = answer ? json::member_of(*answer, "response") : nullptr;
  const auto* named = response != nullptr ? std::get_if<std::string>(&response->node) : nullptr;
  const json::Content* data = answer ? json::member_of(*answer, "data") : nullptr;
  if (named == nullptr || *named != kind || data == nullptr) {
    return std::unexpected(
        core::value::CommandError::internal("the host answered " + text + " to " + std::string(what)));
  }
  return *data;
}

Answer<json::Content> answer_data(const std::string& text, std::string_view kind, std::string_view what) {
  auto data = engine_data(text, kind, what);
  if (!data) return refused(data.error());
  return std::move(*data);
}

// Runs one batch of files as read_messages or add_messages; its entries, in the files' order.
velk::Expected<json::Content::Seq, core::value::CommandError> run_batch(CallContext& call, const std::string& table,
                                                                        std::vector<core::mail::MessageFile> files,
                                                                        bool file) {
  core::mail::MessageFilesArgs args{table, std::move(files), std::nullopt};
  const core::protocol::Command command =
      file ? core::protocol::Command::make<core::protocol::kinds::add_messages>(std::move(args))
           : core::protocol::Command::make<core::protocol::kinds::read_messages>(std::move(args));
  EngineAnswer answer = call.desk->run_command(command);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto data = engine_data(*answer, "messages_read", "a batch of messages");
  if (!data) return std::unexpected(std::move(data.error()));
  auto* entries = std::get_if<json::Content::Seq>(&data->node);
  if (entries == nullptr) {
    return std::unexpected(
        core::value::CommandError::internal("the host answered " + *answer + " to a batch of messages"));
  }
  return std::move(*entries);
}

}  // namespace

Answer<std::optional<core::mail::MessageFolderListing>> handle_choose_message_folder(CallContext& call) {
  DialogRequest request;
  request.kind = DialogKind::folder;
  const std::optional<fs::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty() || !picked->is_absolute()) return std::nullopt;
  auto listing = app::list_message_folder(*picked);
  if (!listing) return refused(listing.error());
  call.shell.windows().grant_message_folder(listing->folder);
  return std::move(*listing);
}

Answer<window_rows::FolderPartEntries> handle_message_folder_part(CallContext& call) {
  const std::string& folder = call.args.text("folder");
  if (!call.shell.windows().may_read_message_folder(folder)) {
    return refused(core::value::CommandError::invalid(ungranted_path_message(folder)));
  }
  const std::string& table = call.args.text("table");
  const bool file = call.args.boolean("file");
  const std::vector<std::string> names = call.args.text_list("names");

  auto entries = run_in_batches(
      names,
      [&](std::string_view name) { return app::read_folder_file(fs::path(core::json::path_of_text(folder)), name); },
      [&](std::vector<core::mail::MessageFile> batch) {
        // A message keeps its file's name as it reads, not as the page carried its bytes.
        for (core::mail::MessageFile& f : batch) f.name = core::value::lossy_utf8(core::json::path_of_text(f.name));
        return run_batch(call, table, std::move(batch), file);
      });
  if (!entries) return refused(entries.error());
  std::string written = "[";
  for (const std::string& entry : *entries) written += (written.size() > 1 ? "," : "") + entry;
  return window_rows::FolderPartEntries{written + "]"};
}

Answer<Nothing> handle_open_original(CallContext& call) {
  core::mail::ReadOriginalArgs args{call.args.text("table"), call.args.integer("id")};
  EngineAnswer answer =
      call.desk->run_command(core::protocol::Command::make<core::protocol::kinds::read_original>(std::move(args)));
  if (!answer) return refused(answer.error());
  auto data = answer_data(*answer, "original", "an original");
  if (!data) return std::unexpected(std::move(data.error()));
  auto original = json::from_content<core::mail::Original>(*data);
  if (!original) {
    return refused(core::value::CommandError::internal("the host answered " + *answer + " to an original"));
  }
  auto written = call.shell.originals().write(original->name, original->bytes.bytes);
  if (!written)
    return refused(
        core::value::CommandError::internal("the original could not be written to open it: " + written.error()));
  const std::string path = core::value::display_path(*written);
  call.shell.windows().journal("opened original " + path);
  gchar* uri = g_filename_to_uri(written->c_str(), nullptr, nullptr);
  if (uri == nullptr)
    return refused(
        core::value::CommandError::internal(path + " could not be opened: it is not a path on this computer"));
  const std::string address(uri);
  g_free(uri);
  if (auto opened = call.shell.host().open_with_system(address); !opened) {
    return refused(core::value::CommandError::internal(path + " could not be opened: " + opened.error()));
  }
  return Nothing{};
}

}  // namespace velk::shell
