// Answering the browser file chooser's requests.
#include "shell/loopback/chooser_routes.hpp"

#include "core/json/json.hpp"
#include "shell/loopback/loopback_rules.hpp"
#include "shell/page_serving.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"
#include "shell/random_source.hpp"

namespace velk::shell {

namespace json = core::json;

constexpr auto describe(json::For<ChooserPlace>) {
  return json::record("ChooserPlace", json::member("name", &ChooserPlace::name),
                      json::member("path", &ChooserPlace::path));
}

constexpr auto describe(json::For<FolderListing>) {
  return json::record("FolderListing", json::member("folder", &FolderListing::folder),
                      json::member("parent", &FolderListing::parent), json::member("folders", &FolderListing::folders),
                      json::member("files", &FolderListing::files));
}

namespace {

struct FilterView {
  std::string name;
  std::vector<std::string> extensions;
};
constexpr auto describe(json::For<FilterView>) {
  return json::record("FilterView", json::member("name", &FilterView::name),
                      json::member("extensions", &FilterView::extensions));
}

// What the chooser's document shows first.
struct DialogView {
  std::string kind;  // "save", "open" or "folder"
  std::vector<FilterView> filters;
  std::string folder;
  std::string file_name;
  std::vector<ChooserPlace> places;
};
constexpr auto describe(json::For<DialogView>) {
  return json::record("DialogView", json::member("kind", &DialogView::kind),
                      json::member("filters", &DialogView::filters), json::member("folder", &DialogView::folder),
                      json::member("file_name", &DialogView::file_name), json::member("places", &DialogView::places));
}

struct ChoiceAsked {
  std::string nonce;
  std::string folder;
  std::string name;
  bool replace = false;
};
constexpr auto describe(json::For<ChoiceAsked>) {
  return json::record("ChoiceAsked", json::member("nonce", &ChoiceAsked::nonce),
                      json::member("folder", &ChoiceAsked::folder, json::defaulted),
                      json::member("name", &ChoiceAsked::name, json::defaulted),
                      json::member("replace", &ChoiceAsked::replace, json::defaulted));
}

struct CancelAsked {
  std::string nonce;
};
constexpr auto describe(json::For<CancelAsked>) {
  return json::record("CancelAsked", json::member("nonce", &CancelAsked::nonce));
}

struct ChoiceAnswer {
  std::optional<std::string> path;
  std::string message;
  bool exists = false;
  std::optional<std::string> folder = std::nullopt;  // a typed folder the chooser shows next; nothing is chosen
};
constexpr auto describe(json::For<ChoiceAnswer>) {
  return json::record("ChoiceAnswer", json::member("path", &ChoiceAnswer::path),
                      json::member("message", &ChoiceAnswer::message), json::member("exists", &ChoiceAnswer::exists),
                      json::member("folder", &ChoiceAnswer::folder));
}

std::string text_answer(int status, std::string_view text) {
  return http_response_text(status, loopback_headers("text/plain; charset=utf-8"), text);
}

template <class T>
std::string json_answer(int status, const T& value) {
  return http_response_text(status, loopback_headers("application/json"), json::to_text(value));
}

std::string kind_name(DialogKind kind) {
  switch (kind) {
    case DialogKind::save_file: return "save";
    case DialogKind::open_file: return "open";
    case DialogKind::folder: return "folder";
  }
  return "open";
}

DialogView dialog_view(const BrowserChooser::Waiting& waiting) {
  DialogView view;
  view.kind = kind_name(waiting.request.kind);
  for (const DialogFilter& f : waiting.request.filters) view.filters.push_back({f.name, f.extensions});
  std::optional<std::filesystem::path> start;
  if (waiting.request.folder) {
    if (auto asked = shown_folder(core::json::path_text(waiting.request.folder->native()))) start = std::move(*asked);
  }
  view.folder = start                    ? core::json::path_text(start->native())
                : waiting.places.empty() ? std::string("/")
                                         : waiting.places.front().path;
  view.file_name = waiting.request.file_name.value_or("");
  view.places = waiting.places;
  return view;
}

std::string document_answer(const HttpRequest& request, const ChooserSite& site) {
  const std::string policy = site.policy + "; frame-ancestors 'none'; form-action 'none'; base-uri 'none'";
  const PageAnswer page = serve_page_file(site.files, "/chooser.html", policy, site.script_hashes, random_u64);
  std::vector<HttpHeader> headers = loopback_headers(page.content_type);
  if (page.security_policy) headers.push_back({"Content-Security-Policy", *page.security_policy});
  // The page that opened the chooser keeps no hold on its window.
  headers.push_back({"Cross-Origin-Opener-Policy", "same-origin"});
  headers.push_back({"X-Frame-Options", "DENY"});
  std::string text = http_response_text(page.status, headers, page.body);
  if (request.method == "HEAD") text.resize(text.size() - page.body.size());
  return text;
}

// Only the script and style files the document loads; never another document of the page.
std::string asset_answer(const HttpRequest& request, const ChooserSite& site) {
  const PageAsset* file = resolve_page_path(site.files, request.path);
  if (file == nullptr || file->path != request.path || file->path.ends_with(".html"))
    return text_answer(404, "Not Found");
  const PageAnswer page = serve_page_file(site.files, request.path, site.policy, site.script_hashes, random_u64);
  std::string text = http_response_text(page.status, loopback_headers(page.content_type), page.body);
  if (request.method == "HEAD") text.resize(text.size() - page.body.size());
  return text;
}

std::string choice_answer(std::string_view body, BrowserChooser& chooser) {
  auto asked = json::from_text<ChoiceAsked>(body);
  if (!asked) return text_answer(400, asked.error().text());
  const auto waiting = chooser.waiting(asked->nonce);
  if (!waiting) return json_answer(404, ChoiceAnswer{std::nullopt, "this chooser is no longer waiting for an answer"});
  auto choice = chosen_path(waiting->request, asked->folder, asked->name, asked->replace);
  if (!choice) return json_answer(409, ChoiceAnswer{std::nullopt, choice.error().message, choice.error().exists});
  const std::string text = core::json::path_text(choice->path.native());  // a folder is walked to at this text
  if (choice->go_there) return json_answer(200, ChoiceAnswer{std::nullopt, "", false, text});
  if (!chooser.choose(asked->nonce, std::move(choice->path)))
    return json_answer(404, ChoiceAnswer{std::nullopt, "this chooser is no longer waiting for an answer"});
  return json_answer(200, ChoiceAnswer{text, ""});
}

}  // namespace

bool chooser_request_allowed(const HttpRequest& request, std::uint16_t port) {
  const auto host = request.header("host");
  if (!host || !loopback_host_allowed(*host, port)) return false;
  const auto origin = request.header("origin");
  if (origin && !loopback_origin_allowed(*origin, port)) return false;
  if (request.method == "POST" && !origin) return false;
  const auto site = request.header("sec-fetch-site");
  return !site || *site == "same-origin";
}

std::string chooser_answer(const HttpRequest& request, std::string_view body, BrowserChooser& chooser,
                           const ChooserSite& site) {
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  const auto host = request.header("host");
  if (!host || !loopback_host_allowed(*host, site.port)) return text_answer(403, "Forbidden");
  // The document itself is opened from the page: a top-level navigation from another port.
  if (request.path == "/" || request.path == "/chooser.html") {
    return get ? document_answer(request, site) : text_answer(405, "Method Not Allowed");
  }
  if (request.path.starts_with("/assets/"))
    return get ? asset_answer(request, site) : text_answer(405, "Method Not Allowed");
  if (!chooser_request_allowed(request, site.port)) return text_answer(403, "Forbidden");
  if (request.path == "/dialog" && get) {
    const auto waiting = chooser.waiting(query_parameter(request.query, "nonce").value_or(""));
    if (!waiting) return text_answer(404, "this chooser is no longer waiting for an answer");
    return json_answer(200, dialog_view(*waiting));
  }
  if (request.path == "/folder" && get) {
    const auto waiting = chooser.waiting(query_parameter(request.query, "nonce").value_or(""));
    if (!waiting) return text_answer(404, "this chooser is no longer waiting for an answer");
    auto listing = list_folder(waiting->request, query_parameter(request.query, "folder").value_or(""));
    if (!listing) return text_answer(409, listing.error());
    return json_answer(200, *listing);
  }
  if (request.path == "/choose" && post) return choice_answer(body, chooser);
  if (request.path == "/cancel" && post) {
    auto asked = json::from_text<CancelAsked>(body);
    if (!asked) return text_answer(400, asked.error().text());
    chooser.cancel(std::string_view(asked->nonce));
    return text_answer(200, "");
  }
  return text_answer(404, "Not Found");
}

}  // namespace velk::shell
