// Commands at scale through dispatch_command with a real data directory, beside the write floor.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/commands/dispatch_command.hpp"
#include "lib/commands/held.hpp"
#include "lib/commands/services.hpp"
#include "lib/commands/workspace_view.hpp"
#include "lib/workspace/data_dir.hpp"
#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/https/client.hpp"
#include "platform/json/reader.hpp"
#include "workspace_generator.hpp"

namespace {

using bench::Size;

// A secret store that keeps nothing: store and remove report success, and every read finds no
// secret, so commands run without a keyring.
class NoSecrets final : public secrets::SecretStore {
 public:
  std::expected<void, std::string> store(std::string_view, std::string_view) override { return {}; }
  std::expected<std::optional<std::string>, std::string> read(std::string_view) override {
    return std::nullopt;
  }
  std::expected<void, std::string> remove(std::string_view) override { return {}; }
};

// A connector whose every build fails, so a command that would open an HTTPS client gets an error
// instead of a connection.
class Offline final : public https::Connector {
 public:
  std::expected<std::unique_ptr<https::Client>, std::string> build(
      const https::ClientSettings&) override {
    return std::unexpected(std::string("builder error"));
  }
};

// A data directory of its own, under the system's temporary folder.
struct DataDir {
  // mkdtemp fills in the XXXXXX in place and returns the array itself, so path copies the name
  // before the array goes out of scope; APPDATA is then set to it, overwriting any earlier value.
  DataDir() {
    char pattern[] = "/tmp/lumerand-bench-XXXXXX";
    path = mkdtemp(pattern);
    setenv("APPDATA", path.c_str(), 1);
  }
  // Removes the directory and everything in it; the error_code overload keeps a failed removal
  // from throwing out of a destructor.
  ~DataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

struct Setup {
  // Puts the generated workspace, and the members' secret store, clock and connector, into the
  // shell state under their own types, where dispatch_command can find them.
  explicit Setup(Size size) {
    shell_state.emplace<commands::Held>(bench::generate_workspace(size));
    shell_state.emplace<commands::Services>(commands::Services{secrets, clock, connector});
  }
  // args must parse as JSON, because the parse result is dereferenced without a check; answer
  // starts empty and becomes the reply's value, or an empty json::Value when the reply is an
  // error.
  json::Value call(const char* name, const char* args) {
    json::Value answer;
    shell::Invoke invoke{name, *json::parse(args), shell_state, [&](shell::InvokeAnswer a) {
                           answer = a ? std::move(*a) : json::Value();
                         }};
    commands::dispatch_command(invoke);
    return answer;
  }
  // Declared first, so APPDATA points at the fresh directory before the other members are built,
  // and the directory is removed only after shell_state and the rest are destroyed.
  DataDir dir;
  NoSecrets secrets;
  platform::FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}};
  Offline connector;
  shell::ManagedState shell_state;
};

// Arguments 0, 1 and 2 map onto S, M and L by enum order.
Size size_of(const benchmark::State& state) {
  return static_cast<Size>(state.range(0));
}

void load_workspace(benchmark::State& state) {
  Setup setup(size_of(state));
  // One Setup serves every iteration, so each call sees the state left by the calls before it.
  for (auto _ : state) benchmark::DoNotOptimize(setup.call("load_workspace", "{}"));
}

// Every iteration sends the same payload with the same fixed id; its text holds non-ASCII
// characters.
void save_bien(benchmark::State& state) {
  Setup setup(size_of(state));
  for (auto _ : state)
    benchmark::DoNotOptimize(setup.call(
        "save_bien", R"({"payload":{"id":"bench-bien","nom":"T3 Montpellier","ville":"Sète"}})"));
}

// Times workspace_view on its own, with no dispatch and no shell state; the DataDir still gives a
// fresh APPDATA as in the other benchmarks.
void workspace_view_alone(benchmark::State& state) {
  const auto workspace = bench::generate_workspace(size_of(state));
  DataDir dir;
  platform::FixedClock clock{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16}};
  for (auto _ : state) benchmark::DoNotOptimize(commands::workspace_view(workspace, clock));
}

// The floor for a save: the same bytes, the same flushes and rename, nothing else.
void write_floor(benchmark::State& state) {
  DataDir dir;
  const std::string text =
      workspace::write_app_state_file(bench::generate_workspace(size_of(state)));
  const std::string tmp = dir.path + "/state.json.tmp";
  const std::string target = dir.path + "/state.json";
  for (auto _ : state) {
    // Each round writes the whole text to a temporary file, fsyncs it, renames it over state.json,
    // then fsyncs the directory so the rename itself reaches the disk.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
        ::fsync(fd) != 0) {
      // A failed open, a short write or a failed fsync ends the run marked as an error instead of
      // timing partial work.
      state.SkipWithError("write");
      break;
    }
    ::close(fd);
    std::rename(tmp.c_str(), target.c_str());
    int dirfd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dirfd);
    ::close(dirfd);
  }
  // Bytes processed are iterations times the text's size, so the report gives throughput that
  // compares across sizes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

// Sizes 0, 1 and 2 are S, M and L; times are reported in milliseconds.
BENCHMARK(load_workspace)->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(save_bien)->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(write_floor)->ArgName("size")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(workspace_view_alone)
    ->ArgName("size")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
