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

// The type the bytes show unless they read as plain text or as nothing known;
// then the type of `path`'s extension, application/octet-stream without one.
std::string content_type_for(std::string_view bytes, std::string_view path);

}  // namespace shell
