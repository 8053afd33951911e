// The answers of the update check and the reading of the feed's manifest.
#include "app/update/update_records.hpp"

#include "app/text_trim.hpp"
#include "app/update/update_version.hpp"

namespace velk::app {

std::string update_answer_text(const UpdateAnswer& answer) {
  if (!answer) return "null";
  if (const auto* offer = std::get_if<UpdateOffer>(&*answer)) return json::to_text(*offer);
  return json::to_text(std::get<UpdateManaged>(*answer));
}

core::json::Result<Latest> read_latest(std::string_view body) { return json::from_text<Latest>(body); }

velk::Expected<UpdateAnswer, std::string> answer_from_manifest(std::string_view body, std::string_view own) {
  auto latest = read_latest(body);
  if (!latest) return std::unexpected(std::string(update_not_a_manifest));
  if (!is_newer_release(latest->version, own)) return UpdateAnswer{};
  if (latest->url.size() < 8 || !latest->url.starts_with("https://")) {
    return std::unexpected(std::string(update_not_a_manifest));
  }
  return UpdateAnswer{UpdateOffer{std::string(trim_white_space(latest->version)), latest->url,
                                  std::string(trim_white_space(latest->notes))}};
}

}  // namespace velk::app
