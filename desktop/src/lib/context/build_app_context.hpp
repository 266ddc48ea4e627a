// The application context the shell is started with, built from constants.
#pragma once

#include <expected>
#include <string>

#include "platform/shell/context.hpp"

namespace context {

// The three web files as stored Brotli streams with the script's hash source,
// generated at build time from the frontend directory.
shell::EmbeddedAssetTable embedded_asset_table();

// Assembles the whole context around `assets`. Fails only if one of the
// built-in constants is malformed (the version text or a window pattern);
// the start-up then ends the process.
[[nodiscard]] std::expected<shell::AppContext, std::string> build_app_context(
    shell::EmbeddedAssetTable assets);

}  // namespace context
