// Serving the page's files with their security policy.
#include "shell/page_serving.hpp"

#include <gtest/gtest.h>

#include <array>
#include <regex>

#include "shell/app_context.hpp"
#include "shell/script_hash.hpp"

namespace velk::shell {
namespace page_serving_test {

constexpr std::string_view index_html =
    "<html><head><style nonce=\"__VELK_STYLE_NONCE__\">html{height:100%}</style></head>"
    "<body><div id=\"app\"></div></body></html>";
constexpr std::string_view demo_html = "<html><body>demo</body></html>";
constexpr std::string_view style_css = "body{}";
constexpr std::string_view app_js = "console.log(1)";

std::span<const unsigned char> bytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

const std::array<PageAsset, 4> files{{
    {"/assets/app.js", bytes(app_js)},
    {"/assets/style.css", bytes(style_css)},
    {"/demo.html", bytes(demo_html)},
    {"/index.html", bytes(index_html)},
}};

constexpr std::string_view policy =
    "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; style-src 'self' 'unsafe-inline'";

TEST(PageServing, ResolvesPathsToFiles) {
  struct Case {
    std::string_view request, served;
  };
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/demo", "/demo.html"},
      {"/demo/", "/demo.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/%61pp.js", "/assets/app.js"},
      {"/databases/open", "/index.html"},
      {"/%ff", "/index.html"},
      {"/assets/app.js/", "/assets/app.js"},
  };
  for (const Case& c : cases) {
    const PageAsset* f = resolve_page_path(files, c.request);
    ASSERT_NE(f, nullptr) << c.request;
    EXPECT_EQ(f->path, c.served) << c.request;
  }
  EXPECT_EQ(resolve_page_path(std::span(files).subspan(0, 3), "/nothing"), nullptr);
}

TEST(PageServing, GivesEachHtmlAnswerFreshNoncesAndTheScriptHashes) {
  std::uint64_t next = 41;
  const NonceSource nonce = [&] { return ++next; };
  const std::vector<std::string> hashes{"'sha256-A'", "'sha256-B'"};
  const PageAnswer first = serve_page_file(files, "/", policy, hashes, nonce);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.content_type, "text/html; charset=utf-8");
  EXPECT_NE(first.body.find("<style nonce=\"42\">"), std::string::npos);
  EXPECT_EQ(first.security_policy,
            "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; "
            "style-src 'self' 'unsafe-inline' 'nonce-42'; script-src 'self' 'sha256-A' 'sha256-B'");
  const PageAnswer second = serve_page_file(files, "/index.html", policy, hashes, nonce);
  EXPECT_NE(second.body.find("<style nonce=\"43\">"), std::string::npos);

  // An HTML file without a placeholder still gets the script directive, no style nonce.
  const PageAnswer demo = serve_page_file(files, "/demo", policy, hashes, nonce);
  EXPECT_EQ(demo.security_policy,
            "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; "
            "style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-A' 'sha256-B'");

  const PageAnswer css = serve_page_file(files, "/assets/style.css", policy, hashes, nonce);
  EXPECT_EQ(css.content_type, "text/css; charset=utf-8");
  EXPECT_EQ(css.body, "body{}");
  EXPECT_FALSE(css.security_policy.has_value());
}

TEST(PageServing, AmendsPoliciesDirectiveByDirective) {
  EXPECT_EQ(amend_security_policy("style-src 'unsafe-inline'", {7, 8}, {}, {}),
            "style-src 'unsafe-inline' 'self' 'nonce-7' 'nonce-8'");
  EXPECT_EQ(amend_security_policy("default-src 'self'", {}, {9}, {}),
            "default-src 'self'; script-src 'self' 'nonce-9'");
  EXPECT_EQ(amend_security_policy("default-src 'self'", {}, {}, {}), "default-src 'self'");
}

TEST(PageServing, AnswersNotFoundWithoutAnEntryPage) {
  const PageAnswer none = serve_page_file(std::span(files).subspan(0, 2), "/x", policy, {}, [] { return 1u; });
  EXPECT_EQ(none.status, 404);
}

TEST(AppContext, DescribesTheProgramAndHashesItsScripts) {
  const AppContext context = generate_context();
  EXPECT_EQ(context.product_name, "Velkora");
  EXPECT_EQ(context.main_window.label, "main");
  EXPECT_EQ(context.main_window.title, "Velkora");
  EXPECT_EQ(context.main_window.width, 1280);
  EXPECT_EQ(context.main_window.height, 800);
  EXPECT_EQ(context.main_window.min_width, 720);
  EXPECT_EQ(context.main_window.min_height, 600);
  EXPECT_EQ(context.deep_link_scheme, "velk");
  EXPECT_TRUE(std::regex_match(context.version, std::regex(R"(\d+\.\d+\.\d+)")));
  std::size_t scripts = 0;
  for (const PageAsset& f : context.page_files) scripts += f.path.ends_with(".js");
  EXPECT_EQ(context.script_hashes.size(), scripts);
  EXPECT_GT(scripts, 0u);
  // The hashes worked out when the page was embedded are those of the scripts as served.
  for (const PageAsset& f : context.page_files) {
    const std::string served = page_file_bytes(f);
    const std::string hash = script_hash_source({reinterpret_cast<const unsigned char*>(served.data()), served.size()});
    EXPECT_EQ(f.script_hash, f.path.ends_with(".js") ? std::string_view(hash) : std::string_view()) << f.path;
  }
  // The known digest of "abc".
  EXPECT_EQ(script_hash_source(bytes("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

}  // namespace page_serving_test
}  // namespace velk::shell
