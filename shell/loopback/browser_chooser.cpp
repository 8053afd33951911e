// Waiting for the browser file chooser's answer.
#include "shell/loopback/browser_chooser.hpp"

#include "shell/loopback/loopback_rules.hpp"

namespace velk::shell {

BrowserChooser::BrowserChooser(std::function<void(const std::string&)> announce,
                               std::function<std::vector<ChooserPlace>()> places,
                               std::function<std::string()> make_nonce)
    : announce_(std::move(announce)), places_(std::move(places)), make_nonce_(std::move(make_nonce)) {}

void BrowserChooser::serve_at(std::string origin) { origin_ = std::move(origin); }

void BrowserChooser::end(Dialog& dialog, std::optional<std::filesystem::path> answer) {
  dialog.answered = true;
  dialog.answer = std::move(answer);
}

std::optional<std::filesystem::path> BrowserChooser::run(const DialogRequest& request) {
  if (origin_.empty()) return std::nullopt;
  auto dialog = std::make_shared<Dialog>(Dialog{make_nonce_(), request, places_(), false, std::nullopt});
  {
    std::scoped_lock hold(lock_);
    if (stopped_) return std::nullopt;
    // One chooser at a time: a new dialog cancels the one still open.
    if (current_) end(*current_, std::nullopt);
    current_ = dialog;
  }
  answered_.notify_all();
  announce_(origin_ + "/?nonce=" + dialog->nonce);
  std::unique_lock hold(lock_);
  answered_.wait(hold, [&] { return dialog->answered; });
  const bool last = current_ == dialog;
  if (last) current_.reset();
  hold.unlock();
  if (last) announce_("");
  return dialog->answer;
}

std::optional<BrowserChooser::Waiting> BrowserChooser::waiting(std::string_view nonce) {
  std::scoped_lock hold(lock_);
  if (!current_ || current_->answered || !token_matches(nonce, current_->nonce)) return std::nullopt;
  return Waiting{current_->request, current_->places};
}

bool BrowserChooser::choose(std::string_view nonce, std::filesystem::path path) {
  {
    std::scoped_lock hold(lock_);
    if (!current_ || current_->answered || !token_matches(nonce, current_->nonce)) return false;
    end(*current_, std::move(path));
  }
  answered_.notify_all();
  return true;
}

bool BrowserChooser::cancel(std::optional<std::string_view> nonce) {
  {
    std::scoped_lock hold(lock_);
    if (!current_ || current_->answered || (nonce && !token_matches(*nonce, current_->nonce))) return false;
    end(*current_, std::nullopt);
  }
  answered_.notify_all();
  return true;
}

void BrowserChooser::stop() {
  {
    std::scoped_lock hold(lock_);
    stopped_ = true;
    if (current_) end(*current_, std::nullopt);
  }
  answered_.notify_all();
}

}  // namespace velk::shell
