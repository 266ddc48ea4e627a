// Writes the start-up runs' inputs: the state files the application starts
// from and the workspace view the bare window's stub answers with.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "lib/commands/workspace_view.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/clock.hpp"
#include "platform/json/writer.hpp"
#include "workspace_generator.hpp"

namespace {

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (out)
    return true;
  std::fprintf(stderr, "startup_fixture: cannot write %s\n", path.c_str());
  return false;
}

bool parse_size(std::string_view text, bench::Size& size) {
  for (bench::Size s : {bench::Size::S, bench::Size::M, bench::Size::L})
    if (bench::name(s) == text) {
      size = s;
      return true;
    }
  return false;
}

}  // namespace

// startup_fixture DIR BASE_URL TOKEN SIZE writes DIR/state-clear.json (the
// token in the file), DIR/state-keyring.json (the token left to the keyring)
// and DIR/view.json (what load_workspace answers for either).
int main(int argc, char** argv) {
  bench::Size size{};
  if (argc != 5 || !parse_size(argv[4], size)) {
    std::fprintf(stderr, "usage: startup_fixture DIR BASE_URL TOKEN S|M|L\n");
    return 2;
  }
  const std::string dir = argv[1];
  workspace::AppState state = bench::generate_workspace(size);
  state.sync.base_url = argv[2];
  state.sync.token = argv[3];

  platform::SystemClock clock;
  const std::string view = json::write_compact(commands::workspace_view(state, clock));
  const std::string clear = workspace::write_app_state_file(state);
  state.sync.token.clear();
  const std::string keyring = workspace::write_app_state_file(state);

  bool ok = write_file(dir + "/state-clear.json", clear) &&
            write_file(dir + "/state-keyring.json", keyring) &&
            write_file(dir + "/view.json", view);
  return ok ? 0 : 1;
}
