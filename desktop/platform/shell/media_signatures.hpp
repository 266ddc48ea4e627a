// The audio and video signatures that take more than a fixed pattern.
#pragma once

#include <string_view>

namespace shell {

// An ISO media file whose "ftyp" box names an "mp4" brand.
bool is_mp4(std::string_view header);
// A Matroska file whose DocType element says "webm".
bool is_webm(std::string_view header);
// Two MPEG audio layer III frame headers in a row, the second where the first
// frame's size puts it.
bool is_mp3_without_id3(std::string_view header);

}  // namespace shell
