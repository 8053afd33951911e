// The file dialog of the loopback bridge: a chooser document served on a port of its own, which
// the page opens and the person answers. Only that document's answer ends a dialog, so no script
// of the page can pick a file in the person's place.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/loopback/chooser_folders.hpp"
#include "shell/window_host.hpp"

namespace velk::shell {

class BrowserChooser {
 public:
  // `announce` tells the page where the chooser of a new dialog is (an address), or that no
  // chooser is waiting any more (the empty text). `places` lists where the chooser may look.
  BrowserChooser(std::function<void(const std::string&)> announce, std::function<std::vector<ChooserPlace>()> places,
                 std::function<std::string()> make_nonce);

  // The chooser's own address ("http://127.0.0.1:PORT"); until it is set no dialog is shown.
  void serve_at(std::string origin);
  const std::string& origin() const { return origin_; }

  // Shows the dialog and waits for the person's answer: a path, or nothing when cancelled, when
  // another dialog took its place or when the program stops.
  std::optional<std::filesystem::path> run(const DialogRequest& request);

  struct Waiting {
    DialogRequest request;
    std::vector<ChooserPlace> places;
  };
  // The dialog waiting under this nonce; nothing for any other nonce.
  std::optional<Waiting> waiting(std::string_view nonce);

  // Ends the dialog of this nonce with the path chosen; false when no dialog waits under it.
  bool choose(std::string_view nonce, std::filesystem::path path);
  // Ends the dialog of this nonce, or with no nonce whichever waits, as cancelled.
  bool cancel(std::optional<std::string_view> nonce);
  // Ends every dialog as cancelled and shows no more.
  void stop();

 private:
  struct Dialog {
    std::string nonce;
    DialogRequest request;
    std::vector<ChooserPlace> places;
    bool answered = false;
    std::optional<std::filesystem::path> answer;
  };
  void end(Dialog& dialog, std::optional<std::filesystem::path> answer);

  std::function<void(const std::string&)> announce_;
  std::function<std::vector<ChooserPlace>()> places_;
  std::function<std::string()> make_nonce_;
  std::string origin_;
  std::mutex lock_;
  std::condition_variable answered_;
  std::shared_ptr<Dialog> current_;
  bool stopped_ = false;
};

}  // namespace velk::shell
