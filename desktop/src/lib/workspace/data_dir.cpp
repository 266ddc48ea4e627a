/*
 * Works out the data directory from the environment. A set but invalid APPDATA falls through to
 * HOME, and an invalid HOME falls through to the current directory, so there is no failing path.
 */
#include "lib/workspace/data_dir.hpp"

#include <cstdlib>

#include "platform/text/utf8.hpp"

namespace workspace {

std::filesystem::path resolve_data_dir() {
  const char* appdata = std::getenv("APPDATA");
  if (appdata && text::is_valid_utf8(appdata))
    return std::filesystem::path(appdata) / "Lumerand" / "Desktop";
  std::filesystem::path base = ".";
  const char* home = std::getenv("HOME");
  if (home && text::is_valid_utf8(home))
    base = home;
  return base / ".lumerand-desktop";
}

}  // namespace workspace
