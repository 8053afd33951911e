// Answering a request for one of the page's files, with the security policy on HTML answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_assets.hpp"

namespace velk::shell {

// The placeholders the page's HTML files carry where a fresh nonce goes.
inline constexpr std::string_view style_nonce_placeholder = "__VELK_STYLE_NONCE__";
inline constexpr std::string_view script_nonce_placeholder = "__VELK_SCRIPT_NONCE__";

struct PageAnswer {
  int status = 200;  // 200, or 404 when not even the entry page exists
  std::string content_type;
  std::string body;
  std::optional<std::string> security_policy;  // sent as Content-Security-Policy on HTML answers
};

// The file a request path names: one trailing "/" dropped, percent-decoded; an empty path is
// "index.html"; a path that names no file tries path + ".html", path + "/index.html", then
// "index.html". Nothing when even that is missing.
const PageAsset* resolve_page_path(std::span<const PageAsset> files, std::string_view request_path);

// The policy of an HTML answer: each nonce drawn gives its directive (style-src or script-src)
// 'self' when it lacks it and one 'nonce-N' source; script hashes go into script-src, which is
// made when the policy has none.
std::string amend_security_policy(std::string_view policy, const std::vector<std::uint64_t>& style_nonces,
                                  const std::vector<std::uint64_t>& script_nonces,
                                  std::span<const std::string> script_hashes);

using NonceSource = std::function<std::uint64_t()>;

// Serves a request path: the file's bytes with its content type; an HTML file has each
// placeholder replaced by its own fresh nonce and carries the amended policy.
PageAnswer serve_page_file(std::span<const PageAsset> files, std::string_view request_path, std::string_view policy,
                           std::span<const std::string> script_hashes, const NonceSource& nonce);

}  // namespace velk::shell
