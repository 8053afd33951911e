// The custom URI scheme of the page.
#include "window/page_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "shell/page_serving.hpp"
#include "shell/random_source.hpp"

namespace velk::shell {
namespace {

void fail(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const AppContext*>(data);
  // Only the page's own host; anything else under the scheme is no file of the page.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  const bool own_host = uri != nullptr && g_uri_get_host(uri) != nullptr &&
                        std::string(g_uri_get_host(uri)) == "localhost" && g_uri_get_port(uri) == -1 &&
                        g_uri_get_userinfo(uri) == nullptr;
  if (uri != nullptr) g_uri_unref(uri);
  if (!own_host) return fail(request, "not a page of Velkora");

  const char* path = webkit_uri_scheme_request_get_path(request);
  PageAnswer answer = serve_page_file(context->page_files, path != nullptr ? path : "/", context->security_policy,
                                      context->script_hashes, random_u64);
  if (answer.status != 200) return fail(request, answer.body.c_str());

  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  if (answer.security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", answer.security_policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_page_scheme(WebKitWebContext* web_context, const AppContext& context) {
  webkit_web_context_register_uri_scheme(web_context, context.page_scheme.c_str(), serve,
                                         const_cast<AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, context.page_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, context.page_scheme.c_str());
}

}  // namespace velk::shell
