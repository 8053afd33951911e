// The browser file chooser: where it may look, what a choice names, and who may answer it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <future>
#include <thread>

#include "core/json/json.hpp"
#include "core/json/path_text.hpp"
#include "shell/loopback/browser_chooser.hpp"
#include "shell/loopback/chooser_folders.hpp"
#include "shell/loopback/chooser_routes.hpp"
#include "shell/loopback/headless_window_host.hpp"

namespace velk::shell {
namespace chooser_test {

namespace fs = std::filesystem;

class ChooserFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = fs::temp_directory_path() / ("velk-chooser-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(top_);
    home_ = top_ / "home";
    fs::create_directories(home_ / "Documents" / "Shop");
    fs::create_directories(home_ / ".hidden");
    fs::create_directories(top_ / "elsewhere");
    touch(home_ / "Documents" / "Shop.vlk");
    touch(home_ / "Documents" / "notes.txt");
    touch(home_ / "Documents" / "Old.VLK");
    touch(top_ / "elsewhere" / "Away.vlk");
    fs::create_directory_symlink(top_ / "elsewhere", home_ / "Documents" / "out");
    home_ = fs::canonical(home_);
  }
  void TearDown() override { fs::remove_all(top_); }
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
  std::string docs() const { return (home_ / "Documents").string(); }

  fs::path top_, home_;
};

DialogRequest dialog(DialogKind kind, std::vector<std::string> extensions = {"vlk"}) {
  DialogRequest r;
  r.kind = kind;
  r.filters.push_back({"Databases", std::move(extensions)});
  return r;
}

TEST_F(ChooserFolders, OffersTheHomeItsDocumentsAndRecentFoldersOnce) {
  const auto places = chooser_places(
      home_, {home_ / "Documents" / "Shop.vlk", top_ / "elsewhere" / "Away.vlk", top_ / "gone" / "x.vlk"});
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].name, "Home");
  EXPECT_EQ(places[0].path, home_.string());
  EXPECT_EQ(places[1].path, docs());
  EXPECT_EQ(places[2].name, "elsewhere");
  EXPECT_TRUE(chooser_places({}, {}).empty());
}

TEST_F(ChooserFolders, WalksToAnyFolderThePersonMayRead) {
  EXPECT_EQ(shown_folder(docs()), home_ / "Documents");
  EXPECT_EQ(shown_folder(docs() + "/../Documents/Shop"), home_ / "Documents" / "Shop");
  EXPECT_EQ(shown_folder(home_.string() + "/.."), home_.parent_path());         // above the home
  EXPECT_EQ(shown_folder(docs() + "/out"), fs::canonical(top_ / "elsewhere"));  // a link, to where it leads
  EXPECT_EQ(shown_folder("/"), fs::path("/"));
  EXPECT_EQ(shown_folder(docs() + "/.."), home_);
  struct Refused {
    std::string folder;
    std::string words;
  };
  for (const Refused& r : std::vector<Refused>{
           {"Documents", "Type a full path, beginning with /, or a name in this folder."},
           {"", "Type a full path, beginning with /, or a name in this folder."},
           {docs() + "/Shop.vlk", docs() + "/Shop.vlk is a file, not a folder."},
           {docs() + "/None", "There is no folder " + docs() + "/None."},
           {docs() + "/Shop.vlk/x", "There is no folder " + docs() + "/Shop.vlk/x."},
       })
    EXPECT_EQ(shown_folder(r.folder).error(), r.words) << r.folder;

  const auto listing = list_folder(dialog(DialogKind::open_file), docs());
  ASSERT_TRUE(listing.has_value()) << listing.error();
  EXPECT_EQ(listing->folders, (std::vector<std::string>{"Shop", "out"}));
  EXPECT_EQ(listing->files, (std::vector<std::string>{"Old.VLK", "Shop.vlk"}));
  EXPECT_EQ(listing->parent, home_.string());
  const auto top = list_folder(dialog(DialogKind::folder), home_.string());
  EXPECT_EQ(top->parent, home_.parent_path().string());            // up from the home, too
  EXPECT_EQ(top->folders, std::vector<std::string>{"Documents"});  // no hidden folders
  EXPECT_TRUE(top->files.empty());
  const auto away = list_folder(dialog(DialogKind::open_file), (top_ / "elsewhere").string());
  ASSERT_TRUE(away.has_value()) << away.error();
  EXPECT_EQ(away->files, std::vector<std::string>{"Away.vlk"});
  EXPECT_EQ(list_folder(dialog(DialogKind::open_file), "/")->parent, std::nullopt);
}

TEST_F(ChooserFolders, SaysInWordsWhatThePersonMayNotRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every folder";
  const fs::path shut = top_ / "shut";
  fs::create_directories(shut / "inner");
  touch(shut / "kept.vlk");
  touch(top_ / "sealed.vlk");
  fs::permissions(top_ / "sealed.vlk", fs::perms::none);
  fs::permissions(shut, fs::perms::none);
  const std::string folder = fs::canonical(shut).string();
  EXPECT_EQ(list_folder(dialog(DialogKind::open_file), folder).error(), "You are not allowed to read " + folder + ".");
  EXPECT_EQ(shown_folder(folder + "/inner").error(), "You are not allowed to open " + folder + "/inner.");
  const std::string top = fs::canonical(top_).string();
  EXPECT_EQ(chosen_path(dialog(DialogKind::open_file), top, "sealed.vlk", false).error().message,
            "You are not allowed to read " + top + "/sealed.vlk.");
  EXPECT_EQ(chosen_path(dialog(DialogKind::open_file), top, folder + "/kept.vlk", false).error().message,
            "You are not allowed to open " + folder + "/kept.vlk.");
  fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(chosen_path(dialog(DialogKind::save_file), folder, "new", false).error().message,
            "You are not allowed to save in " + folder + ".");
  fs::permissions(shut, fs::perms::owner_all);
}

TEST_F(ChooserFolders, NamesThePathOfAChoice) {
  struct Case {
    DialogKind kind;
    std::string name;
    bool replace;
    std::string expected;  // the path under Documents, or the start of the refusal
    bool exists = false;
    bool go_there = false;
  };
  const std::string away = fs::canonical(top_ / "elsewhere").string();
  const Case cases[] = {
      {DialogKind::save_file, " Office ", false, "Office.vlk"},
      {DialogKind::save_file, "Office.VLK", false, "Office.VLK"},
      {DialogKind::save_file, "Shop.vlk", false, "!" + docs() + "/Shop.vlk already exists. Replace it?", true},
      {DialogKind::save_file, "Shop", true, "Shop.vlk"},
      {DialogKind::save_file, "Shop", false, "!" + docs() + "/Shop.vlk already exists", true},
      {DialogKind::save_file, "Shop/..", false, "", false, true},  // the folder itself, shown again
      {DialogKind::save_file, "..", false, "..", false, true},
      {DialogKind::save_file, "", false, "!Type a file name."},
      {DialogKind::save_file, "out", false, "out.vlk"},  // a bare name is the file's, beside a folder "out"
      {DialogKind::save_file, "out/", false, "/" + away, false, true},
      {DialogKind::save_file, "Shop/Spring", false, "Shop/Spring.vlk"},
      {DialogKind::save_file, docs() + "/Shop/Spring", false, "Shop/Spring.vlk"},  // a full path
      {DialogKind::save_file, docs() + "/None/Spring", false, "!There is no folder " + docs() + "/None."},
      {DialogKind::save_file, docs() + "/Shop/", false, "Shop", false, true},
      {DialogKind::open_file, "Shop.vlk", false, "Shop.vlk"},
      {DialogKind::open_file, away + "/Away.vlk", false, "/" + away + "/Away.vlk"},
      {DialogKind::open_file, "out/Away.vlk", false, "/" + away + "/Away.vlk"},
      {DialogKind::open_file, away, false, "/" + away, false, true},
      {DialogKind::open_file, "Shop", false, "Shop", false, true},
      {DialogKind::open_file, "/", false, "//", false, true},
      {DialogKind::open_file, "notes.txt", false, "!notes.txt is not a kind of file this asks for"},
      {DialogKind::open_file, "None.vlk", false, "!There is no file " + docs() + "/None.vlk."},
      {DialogKind::open_file, docs() + "/Shop.vlk/x", false, "!" + docs() + "/Shop.vlk is a file, not a folder."},
      {DialogKind::folder, "", false, ""},
      {DialogKind::folder, "Shop", false, "Shop"},
      {DialogKind::folder, away, false, "/" + away},
      {DialogKind::folder, "Shop.vlk", false, "!" + docs() + "/Shop.vlk is a file, not a folder."},
      {DialogKind::folder, "None", false, "!There is no folder " + docs() + "/None."},
  };
  for (const Case& c : cases) {
    const auto chosen = chosen_path(dialog(c.kind), docs(), c.name, c.replace);
    if (c.expected.starts_with('!')) {
      ASSERT_FALSE(chosen.has_value()) << c.name;
      EXPECT_TRUE(chosen.error().message.starts_with(c.expected.substr(1))) << chosen.error().message;
      EXPECT_EQ(chosen.error().exists, c.exists) << c.name;
      continue;
    }
    ASSERT_TRUE(chosen.has_value()) << c.name << ": " << chosen.error().message;
    // A leading / names a path outside Documents: "//" is the top of the file system.
    const fs::path expected = c.expected == "//"            ? fs::path("/")
                              : c.expected.starts_with('/') ? fs::path(c.expected.substr(1))
                              : c.expected.empty()          ? home_ / "Documents"
                              : c.expected == ".."          ? home_
                                                            : home_ / "Documents" / c.expected;
    EXPECT_EQ(chosen->path, expected) << c.name;
    EXPECT_EQ(chosen->go_there, c.go_there) << c.name;
  }
  // Every file fits "*"; a folder that is no folder is refused whatever the name.
  EXPECT_TRUE(chosen_path(dialog(DialogKind::open_file, {"vlk", "*"}), docs(), "notes.txt", false).has_value());
  EXPECT_FALSE(chosen_path(dialog(DialogKind::save_file), docs() + "/Shop.vlk", "a", false).has_value());
  EXPECT_FALSE(chosen_path(dialog(DialogKind::save_file), "Documents", "a", false).has_value());
}

// Names another program made in Latin-1 (B\xfc is "Bü") are listed as the text the page carries,
// byte for byte, and walking to them and choosing one names those very bytes, apart from a twin
// whose name differs only in such a byte.
TEST_F(ChooserFolders, ListsWalksToAndChoosesNamesThatAreNotUtf8) {
  const fs::path buero = home_ / "Documents" / "B\xfcro";
  fs::create_directories(buero);
  fs::create_directories(home_ / "Documents" / "B\xe4ro");
  touch(buero / "Caf\xe9.vlk");
  touch(buero / "Caf\xe8.vlk");
  const auto text = [](const fs::path& p) { return core::json::path_text(p.native()); };

  const auto listing = list_folder(dialog(DialogKind::open_file), docs());
  ASSERT_TRUE(listing.has_value()) << listing.error();
  EXPECT_EQ(listing->folders, (std::vector<std::string>{text("B\xe4ro"), text("B\xfcro"), "Shop", "out"}));
  const auto inside = list_folder(dialog(DialogKind::open_file), text(buero));
  ASSERT_TRUE(inside.has_value()) << inside.error();
  EXPECT_EQ(inside->folder, text(buero));
  EXPECT_EQ(inside->files, (std::vector<std::string>{text("Caf\xe8.vlk"), text("Caf\xe9.vlk")}));

  EXPECT_EQ(shown_folder(text(buero)), buero);
  const auto walked = chosen_path(dialog(DialogKind::open_file), docs(), text("B\xfcro"), false);
  ASSERT_TRUE(walked.has_value()) << walked.error().message;
  EXPECT_TRUE(walked->go_there);
  EXPECT_EQ(walked->path.native(), buero.native());
  const auto opened = chosen_path(dialog(DialogKind::open_file), text(buero), text("Caf\xe9.vlk"), false);
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  EXPECT_EQ(opened->path.native(), (buero / "Caf\xe9.vlk").native());
  const auto full = chosen_path(dialog(DialogKind::open_file), docs(), text(buero / "Caf\xe8.vlk"), false);
  ASSERT_TRUE(full.has_value()) << full.error().message;
  EXPECT_EQ(full->path.native(), (buero / "Caf\xe8.vlk").native());
  const auto saved = chosen_path(dialog(DialogKind::save_file), text(buero), "New", false);
  ASSERT_TRUE(saved.has_value()) << saved.error().message;
  EXPECT_EQ(saved->path.native(), (buero / "New.vlk").native());
  const auto missing = chosen_path(dialog(DialogKind::open_file), text(buero), text("Caf\xea.vlk"), false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "There is no file " + docs() + "/B\ufffdro/Caf\ufffd.vlk.");
}

// A chooser whose dialog runs on a thread of its own, as a command task would run it.
struct Running {
  std::vector<std::string> announced;
  std::mutex lock;
  BrowserChooser chooser{[this](const std::string& a) {
                           std::scoped_lock hold(lock);
                           announced.push_back(a);
                         },
                         [] { return std::vector<ChooserPlace>{}; }, [] { return std::string("n0nce"); }};
  std::future<std::optional<fs::path>> start(DialogKind kind = DialogKind::save_file) {
    chooser.serve_at("http://127.0.0.1:7");
    auto answer = std::async(std::launch::async, [this, kind] { return chooser.run(dialog(kind)); });
    while (!chooser.waiting("n0nce")) std::this_thread::yield();
    return answer;
  }
};

TEST(BrowserChooser, EndsADialogOnlyByItsOwnNonceAndOnce) {
  Running r;
  auto answer = r.start();
  EXPECT_EQ(r.chooser.waiting("other"), std::nullopt);
  EXPECT_FALSE(r.chooser.choose("other", "/x"));
  EXPECT_FALSE(r.chooser.cancel(std::string_view("other")));
  EXPECT_TRUE(r.chooser.choose("n0nce", "/home/a/Office.vlk"));
  EXPECT_EQ(answer.get(), fs::path("/home/a/Office.vlk"));
  EXPECT_FALSE(r.chooser.choose("n0nce", "/y"));  // used up
  EXPECT_EQ(r.announced, (std::vector<std::string>{"http://127.0.0.1:7/?nonce=n0nce", ""}));
}

TEST(BrowserChooser, CancelsAndStops) {
  Running r;
  auto cancelled = r.start();
  EXPECT_TRUE(r.chooser.cancel(std::nullopt));
  EXPECT_EQ(cancelled.get(), std::nullopt);
  auto stopped = r.start();
  r.chooser.stop();
  EXPECT_EQ(stopped.get(), std::nullopt);
  EXPECT_EQ(r.chooser.run(dialog(DialogKind::open_file)), std::nullopt);  // no more after the stop
  BrowserChooser unserved([](const std::string&) {}, [] { return std::vector<ChooserPlace>{}; }, [] { return "n"; });
  EXPECT_EQ(unserved.run(dialog(DialogKind::open_file)), std::nullopt);
}

HttpRequest request(std::string_view head) { return parse_request_head(head).value(); }

TEST(ChooserRoutes, AnswersOnlyTheChoosersOwnDocument) {
  struct Case {
    std::string_view head;
    bool allowed;
  };
  const Case cases[] = {
      {"POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: http://127.0.0.1:7", true},
      {"POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: http://127.0.0.1:7\r\nSec-Fetch-Site: same-origin", true},
      {"GET /folder HTTP/1.1\r\nHost: localhost:7", true},
      {"POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7", false},                                // a POST names its origin
      {"POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: http://127.0.0.1:8", false},  // the page's port
      {"POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: null", false},
      {"GET /folder HTTP/1.1\r\nHost: 127.0.0.1:7\r\nSec-Fetch-Site: same-site", false},
      {"GET /folder HTTP/1.1\r\nHost: 127.0.0.1:8", false},
      {"GET /folder HTTP/1.1\r\nHost: evil.example:7", false},
  };
  for (const Case& c : cases) EXPECT_EQ(chooser_request_allowed(request(c.head), 7), c.allowed) << c.head;
}

TEST(ChooserRoutes, TakesAChoiceFromTheChooserAndNotFromThePage) {
  const fs::path home = fs::canonical(fs::temp_directory_path());
  BrowserChooser chooser([](const std::string&) {}, [&] { return std::vector<ChooserPlace>{{"Home", home.string()}}; },
                         [] { return std::string("n0nce"); });
  chooser.serve_at("http://127.0.0.1:7");
  auto answer = std::async(std::launch::async, [&] { return chooser.run(dialog(DialogKind::save_file, {"csv"})); });
  while (!chooser.waiting("n0nce")) std::this_thread::yield();
  const ChooserSite site{{}, "default-src 'self'", {}, 7};
  const std::string body = R"({"nonce":"n0nce","folder":")" + home.string() + R"(","name":"velk-chooser-Customers"})";
  auto post = [&](std::string_view origin) {
    return chooser_answer(
        request(std::string("POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: ") + std::string(origin)), body,
        chooser, site);
  };
  EXPECT_TRUE(post("http://127.0.0.1:8").starts_with("HTTP/1.1 403 "));
  ASSERT_TRUE(chooser.waiting("n0nce").has_value()) << "the page's post ends nothing";
  const std::string wrong = R"({"nonce":"guess","folder":")" + home.string() + R"(","name":"a"})";
  EXPECT_TRUE(chooser_answer(request("POST /choose HTTP/1.1\r\nHost: 127.0.0.1:7\r\nOrigin: http://127.0.0.1:7"), wrong,
                             chooser, site)
                  .starts_with("HTTP/1.1 404 "));
  const std::string chosen = post("http://127.0.0.1:7");
  EXPECT_TRUE(chosen.starts_with("HTTP/1.1 200 ")) << chosen;
  const fs::path expected = home / "velk-chooser-Customers.csv";
  EXPECT_TRUE(chosen.ends_with(R"({"path":")" + expected.string() + R"(","message":"","exists":false,"folder":null})"))
      << chosen;
  EXPECT_EQ(answer.get(), expected);
  EXPECT_TRUE(post("http://127.0.0.1:7").starts_with("HTTP/1.1 404 "));  // once only
}

TEST(LoopbackDialogs, TakeQueuedAnswersFirstThenTheChooser) {
  EventHub hub;
  HeadlessWindowHost host(hub);
  int shown = 0;
  host.use_chooser([&](const DialogRequest&) {
    ++shown;
    return std::optional<fs::path>("/chosen.csv");
  });
  ASSERT_TRUE(host.queue_dialog_answers(core::json::parsed_value_from_text(R"(["/queued.csv"])").value()).has_value());
  EXPECT_EQ(host.run_file_dialog({}), fs::path("/queued.csv"));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(host.run_file_dialog({}), fs::path("/chosen.csv"));
  EXPECT_EQ(shown, 1);
}

TEST(LoopbackDialogs, ATypedPathIsConfirmedByChoosingItInTheChooser) {
  EventHub hub;
  HeadlessWindowHost host(hub);
  const Question plain{"Import", "Import from this file?", "Import", "Cancel"};
  EXPECT_FALSE(host.ask(plain));  // no chooser yet: nobody to ask
  std::vector<DialogRequest> shown;
  std::optional<fs::path> choice;
  host.use_chooser([&](const DialogRequest& request) {
    shown.push_back(request);
    return choice;
  });
  Question about = plain;
  about.path = "/home/ann/in/../Downloads/orders.csv";
  struct Case {
    std::optional<fs::path> chosen;
    bool ok;
  };
  for (const Case& c : std::vector<Case>{
           {"/home/ann/Downloads/orders.csv", true}, {"/home/ann/Downloads/other.csv", false}, {std::nullopt, false}}) {
    choice = c.chosen;
    EXPECT_EQ(host.ask(about), c.ok) << (c.chosen ? c.chosen->string() : "cancelled");
  }
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].kind, DialogKind::open_file);
  EXPECT_EQ(shown[0].folder, fs::path("/home/ann/Downloads"));
  EXPECT_EQ(shown[0].file_name, "orders.csv");
  EXPECT_FALSE(host.ask(plain));  // a question about no path is not turned into a choice
  EXPECT_EQ(shown.size(), 3u);

  about.path = "/home/ann/Approach";
  about.path_is_folder = true;
  choice = fs::path("/home/ann/Approach/");
  EXPECT_TRUE(host.ask(about));
  EXPECT_EQ(shown.back().kind, DialogKind::folder);
  EXPECT_EQ(shown.back().folder, fs::path("/home/ann/Approach"));
}

}  // namespace chooser_test
}  // namespace velk::shell
