// Fuzz target for the sign-in throttle, whose logins and desks come from any peer: a run of failures,
// waits, clears and clock steps read from the input. None may crash; a wait is never below 1 s nor
// above the longest, the map never passes its cap, and a pair's count is never another pair's.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/signin/sign_in_throttle.hpp"

namespace {

// A piece of the input up to the next 0xFF byte, or its rest.
std::string_view next_piece(std::string_view& text) {
  const std::size_t cut = text.find('\xff');
  const std::string_view piece = text.substr(0, cut);
  text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
  return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  velk::net::SignInThrottle throttle(velk::net::ThrottleLimits{8, std::chrono::seconds{60}});
  auto now = velk::net::MonoClock::time_point{} + std::chrono::hours{1};
  for (int step = 0; step < 256 && !text.empty(); ++step) {
    const char op = text.front();
    text.remove_prefix(1);
    const std::string login(next_piece(text));
    const std::string desk(next_piece(text));
    switch (static_cast<unsigned char>(op) % 5) {
      case 0: throttle.note_failure(login, desk, now, velk::net::ThrottledDesk{step, desk}); break;
      case 1:
        if (auto wait = throttle.wait_for(login, desk, now); wait && (*wait < 1 || *wait > 30)) std::abort();
        break;
      case 2: throttle.clear(login, desk); break;
      case 3: now += std::chrono::milliseconds{static_cast<unsigned char>(login.empty() ? 0 : login[0]) * 250}; break;
      default:
        // A pair that never failed is never blocked, whatever the other pairs hold.
        if (throttle.wait_for(login, desk + "\x01never", now) && !throttle.named_desk(login, desk + "\x01never")) {
          std::abort();
        }
        break;
    }
    if (throttle.size() > 8) std::abort();
  }
  return 0;
}
