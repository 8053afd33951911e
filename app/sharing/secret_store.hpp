// The credential store of the desktop: the Secret Service (libsecret), under the service "Velkora".
#pragma once

#include <memory>
#include <string>

#include "app/sharing/remembered_pairings.hpp"

namespace velk::app {

// The entry "paired-hosts" of the service "Velkora"; a text that did not read goes under
// "paired-hosts-unreadable". No Secret Service on the session bus reads as unavailable.
std::shared_ptr<CredentialStore> secret_service_store(std::string entry = "paired-hosts");

}  // namespace velk::app
