// How a request path on the program's own origin becomes a table key, and the
// content type of the answer.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// The key for a request path: query and fragment cut, one trailing "/" removed,
// percent-escapes decoded (invalid UTF-8 becomes U+FFFD), empty → "index.html",
// split on "/" and "\" with empty parts dropped, joined behind "/".
std::string asset_key(std::string_view request_path);

// Sniffed type when the bytes have a recognised signature (plain text and
// HTML never win), else the type of `path`'s extension.
std::string content_type_for(std::string_view bytes, std::string_view path);

}  // namespace shell
