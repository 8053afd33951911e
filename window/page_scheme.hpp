// Serving the embedded page to the web views under the program's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/app_context.hpp"

namespace velk::shell {

// Registers page_scheme on the context as a secure, CORS-enabled scheme whose answers are the
// page files, HTML with its security policy. The context must outlive the web context.
void register_page_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace velk::shell
