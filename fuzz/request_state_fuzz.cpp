// Fuzz target for how a desk reads its host's word on a request that went silent, and for the
// host's account it comes from: any bytes read as a reply end in one answer or none, an answer had
// from it is the reply to that very request, and the account, fed any run of requests begun and
// answered, stays within its bounds and tells each request as it last stood.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/protocol/wire.hpp"
#include "net/desk/lost_answer.hpp"
#include "net/host/desk_requests.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

using velk::core::protocol::RequestProgress;

// The reply's text, then a newline and the account's run: each step is three bytes (what, desk,
// request number), an answer of the step's length in bytes when it ends one.
void read_reply(std::string_view text, std::uint64_t id) {
  auto reply = velk::core::json::from_text<velk::core::protocol::Reply>(text);
  if (!reply) return;
  const auto* response = std::get_if<velk::core::protocol::Response>(&reply->result);
  const auto* state = response ? response->data_if<velk::core::protocol::ResponseKind::request_state>() : nullptr;
  if (state == nullptr) return;
  const auto kept = velk::net::kept_answer(*state, id);
  if (!kept) return;
  check(state->progress == RequestProgress::ended && state->answer);
  auto inner = velk::core::json::from_text<velk::core::protocol::Reply>(*state->answer);
  check(inner && inner->id == id && inner->id != 0 && inner->result == *kept);
}

void run_account(std::string_view steps) {
  velk::net::DeskRequestLimits limits;
  limits.per_desk = 4;
  limits.desks = 3;
  limits.answer_bytes = 16;
  limits.kept_bytes = 40;
  velk::net::DeskRequests account(1, limits);
  for (std::size_t at = 0; at + 3 <= steps.size() && at < 3 * 4096; at += 3) {
    const auto what = static_cast<unsigned char>(steps[at]);
    const velk::net::DeskRequests::Desk desk{static_cast<unsigned char>(steps[at + 1]) % 5, 1};
    const std::uint64_t request = static_cast<unsigned char>(steps[at + 2]) % 8;
    const std::uint64_t link = what % 2;
    if (what % 3 == 0) {
      account.began(desk, link, request);
      check(account.state(desk, link, request).progress == RequestProgress::running);
    } else if (what % 3 == 1) {
      const bool was = account.state(desk, link, request).progress != RequestProgress::unknown;
      account.ended(desk, link, request, std::string(what % 24, 'a'));
      const auto now = account.state(desk, link, request);
      if (was) check(now.progress == RequestProgress::ended);
      if (now.answer) check(now.answer->size() <= limits.answer_bytes);
    } else {
      account.ended(desk, link, request, std::nullopt);
    }
    check(account.bytes_kept() <= limits.kept_bytes);
    check(account.desks_kept() <= limits.desks);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t id = 0;
  if (size < sizeof id) return 0;
  std::memcpy(&id, data, sizeof id);
  const std::string_view text(reinterpret_cast<const char*>(data) + sizeof id, size - sizeof id);
  const auto cut = text.find('\n');
  read_reply(text.substr(0, cut), id);
  if (cut != std::string_view::npos) run_account(text.substr(cut + 1));
  return 0;
}
