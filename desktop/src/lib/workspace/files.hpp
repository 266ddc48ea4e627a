// Directory creation, whole-file reads and writes, failing with the system's text.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace workspace {

// Creates dir with every missing parent; an existing directory is no error.
// Fails with os_error_text of the step that failed (no label).
[[nodiscard]] std::expected<void, std::string> create_dir_all(const std::filesystem::path& dir);

// The whole file; nullopt when it does not exist (nor its folder). Fails
// with os_error_text when it exists but cannot be read.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_whole_file(
    const std::filesystem::path& path);

enum class Flush { no, to_disk };

// Creates or truncates path and writes text whole; with Flush::to_disk the
// bytes reach stable storage before this returns. Fails with os_error_text.
[[nodiscard]] std::expected<void, std::string> write_whole_file(const std::filesystem::path& path,
                                                                std::string_view text, Flush flush);

// Flushes a directory's entries (a rename inside it) to stable storage.
[[nodiscard]] std::expected<void, std::string> flush_directory(const std::filesystem::path& dir);

}  // namespace workspace
