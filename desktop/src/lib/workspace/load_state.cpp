// load_state: the workspace of state.json at start-up; a refused file is set aside.
#include "lib/workspace/state_file.hpp"

#include "lib/workspace/data_dir.hpp"
#include "lib/workspace/files.hpp"
#include "lib/workspace/os_error.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/text/utf8.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <iostream>
#include <optional>

namespace workspace {
namespace {

// Why the text is refused. The reader's message is kept unless it quotes a
// string of the file, which could be the token; then only its position stays.
std::string refusal_reason(const std::string& text, const std::string& reader_message) {
  if (text.starts_with("\xEF\xBB\xBF"))
    return "marque d'ordre des octets en tête";
  if (reader_message.find('"') == std::string::npos)
    return "JSON refusé: " + reader_message;
  const auto at = reader_message.rfind(" at line ");
  if (at == std::string::npos)
    return "JSON refusé";
  return "JSON refusé" + reader_message.substr(at);
}

std::string utc_stamp() {
  const time_t now = ::time(nullptr);
  struct tm parts;
  ::gmtime_r(&now, &parts);
  char text[32];
  ::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// Renames the refused file to state.json.rejected-YYYYMMDD-HHMMSS (UTC), with
// "-2", "-3"… when that name is taken, never replacing anything.
std::expected<std::filesystem::path, std::string> set_aside(const std::filesystem::path& dir,
                                                            const std::filesystem::path& file) {
  const std::string base = "state.json.rejected-" + utc_stamp();
  for (int n = 1; n <= 1000; ++n) {
    const std::filesystem::path candidate = dir / (n == 1 ? base : base + "-" + std::to_string(n));
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0)
      return candidate;
    int code = errno;
    if (code == EEXIST)
      continue;
    if (code == EINVAL || code == ENOSYS) {
      // A file system without RENAME_NOREPLACE: look first, then rename.
      if (entry_exists(candidate))
        continue;
      if (::rename(file.c_str(), candidate.c_str()) == 0)
        return candidate;
      code = errno;
    }
    return std::unexpected(os_error_text(code));
  }
  return std::unexpected(os_error_text(EEXIST));
}

void report_refused(const std::filesystem::path& dir, const std::filesystem::path& file,
                    const std::string& reason) {
  auto aside = set_aside(dir, file);
  if (aside) {
    std::cerr << "Lumerand Desktop: state.json refusé (" << reason << "), mis de côté sous "
              << aside->string() << "; départ sur un espace de travail vide\n";
    return;
  }
  std::cerr << "Lumerand Desktop: state.json refusé (" << reason
            << ") et non mis de côté (Rename: " << aside.error()
            << "); départ sur un espace de travail vide\n";
}

}  // namespace

AppState load_state(secrets::SecretStore& secrets) {
  const std::filesystem::path dir = resolve_data_dir();
  const std::filesystem::path file = dir / "state.json";
  auto bytes = read_whole_file(file);
  if (!bytes) {
    report_refused(dir, file, "illisible: " + bytes.error());
    return AppState{};
  }
  if (!bytes->has_value())
    return AppState{};
  const std::string& text = **bytes;
  if (!::text::is_valid_utf8(text)) {
    report_refused(dir, file, "pas en UTF-8");
    return AppState{};
  }
  auto state = read_app_state_file(text);
  if (!state) {
    report_refused(dir, file, refusal_reason(text, state.error()));
    return AppState{};
  }
  // A token still in the file is used as is; the next save moves it to the store.
  if (state->sync.token.empty()) {
    auto kept = secrets.read(token_secret_key);
    if (kept && kept->has_value())
      state->sync.token = std::move(**kept);
  }
  return std::move(*state);
}

}  // namespace workspace
