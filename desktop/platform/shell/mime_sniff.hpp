// Telling the type of content by its first bytes, as browsers do for content
// of unknown type.
#pragma once

#include <string_view>

namespace shell {

// The type the bytes' first 1,445 bytes show, scripts allowed: HTML, XML,
// PDF, PostScript, a byte-order mark, an image, audio or video, a font or an
// archive; otherwise "text/plain" when they hold no binary data byte, else
// "application/octet-stream".
std::string_view sniff_unknown_type(std::string_view bytes);

}  // namespace shell
