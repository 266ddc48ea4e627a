// Where the state file and the receipts live.
#pragma once

#include <filesystem>

namespace workspace {

// APPDATA/Lumerand/Desktop when APPDATA is set and valid Unicode (an empty
// value is used as is), else HOME/.lumerand-desktop, else ./.lumerand-desktop.
// Reads the environment at every call; never fails.
[[nodiscard]] std::filesystem::path resolve_data_dir();

}  // namespace workspace
