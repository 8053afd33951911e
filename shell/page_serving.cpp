// Serving the embedded page files.
#include "shell/page_serving.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/value/text/utf8.hpp"

namespace velk::shell {
namespace {

std::string percent_decode(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      bytes += s[i];
    }
  }
  return core::value::lossy_utf8(bytes);
}

const PageAsset* find_in(std::span<const PageAsset> files, std::string_view relative) {
  for (const PageAsset& f : files) {
    if (f.path.size() == relative.size() + 1 && f.path.front() == '/' && f.path.substr(1) == relative) return &f;
  }
  return nullptr;
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  while (!policy.empty()) {
    const std::size_t semi = policy.find(';');
    std::string_view part = policy.substr(0, semi);
    policy = semi == std::string_view::npos ? std::string_view{} : policy.substr(semi + 1);
    Directive d;
    while (!part.empty()) {
      const std::size_t start = part.find_first_not_of(" \t");
      if (start == std::string_view::npos) break;
      part.remove_prefix(start);
      const std::size_t end = part.find_first_of(" \t");
      const std::string_view word = part.substr(0, end);
      if (d.name.empty())
        d.name = std::string(word);
      else
        d.sources.emplace_back(word);
      part = end == std::string_view::npos ? std::string_view{} : part.substr(end);
    }
    if (!d.name.empty()) out.push_back(std::move(d));
  }
  return out;
}

Directive& directive(std::vector<Directive>& policy, std::string_view name) {
  auto it = std::find_if(policy.begin(), policy.end(), [&](const Directive& d) { return d.name == name; });
  if (it != policy.end()) return *it;
  policy.push_back({std::string(name), {}});
  return policy.back();
}

void add_self(Directive& d) {
  if (std::find(d.sources.begin(), d.sources.end(), "'self'") == d.sources.end()) d.sources.emplace_back("'self'");
}

// Replaces each occurrence of the placeholder with its own fresh number.
std::vector<std::uint64_t> fill_nonces(std::string& text, std::string_view placeholder, const NonceSource& nonce) {
  std::vector<std::uint64_t> drawn;
  std::size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    const std::uint64_t n = nonce();
    drawn.push_back(n);
    const std::string digits = fmt::format("{}", n);
    text.replace(at, placeholder.size(), digits);
    at += digits.size();
  }
  return drawn;
}

}  // namespace

const PageAsset* resolve_page_path(std::span<const PageAsset> files, std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (const PageAsset* f = find_in(files, candidate)) return f;
  }
  return nullptr;
}

std::string amend_security_policy(std::string_view policy, const std::vector<std::uint64_t>& style_nonces,
                                  const std::vector<std::uint64_t>& script_nonces,
                                  std::span<const std::string> script_hashes) {
  std::vector<Directive> directives = parse_policy(policy);
  if (!style_nonces.empty()) {
    Directive& style = directive(directives, "style-src");
    add_self(style);
    for (std::uint64_t n : style_nonces) style.sources.push_back(fmt::format("'nonce-{}'", n));
  }
  if (!script_nonces.empty() || !script_hashes.empty()) {
    Directive& script = directive(directives, "script-src");
    add_self(script);
    for (std::uint64_t n : script_nonces) script.sources.push_back(fmt::format("'nonce-{}'", n));
    for (const std::string& h : script_hashes) script.sources.push_back(h);
  }
  std::string out;
  for (const Directive& d : directives) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const std::string& s : d.sources) out += " " + s;
  }
  return out;
}

PageAnswer serve_page_file(std::span<const PageAsset> files, std::string_view request_path, std::string_view policy,
                           std::span<const std::string> script_hashes, const NonceSource& nonce) {
  const PageAsset* file = resolve_page_path(files, request_path);
  if (file == nullptr) return {404, "text/plain; charset=utf-8", "the page is missing from this build", std::nullopt};
  PageAnswer answer{200, std::string(page_content_type(file->path)), page_file_bytes(*file), std::nullopt};
  if (file->path.ends_with(".html")) {
    const auto style = fill_nonces(answer.body, style_nonce_placeholder, nonce);
    const auto script = fill_nonces(answer.body, script_nonce_placeholder, nonce);
    answer.security_policy = amend_security_policy(policy, style, script, script_hashes);
  }
  return answer;
}

}  // namespace velk::shell
