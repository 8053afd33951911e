// Reading one PEM block: the markers, the base64 between them, everything else ignored.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "net/wire/net_error.hpp"

namespace velk::net {

// The DER bytes of the first block labelled `label`.
velk::Expected<std::string, NetError> parse_pem(std::string_view text, std::string_view label);
// One block of `der` with lines of 64 characters.
std::string write_pem(std::string_view der, std::string_view label);

}  // namespace velk::net
