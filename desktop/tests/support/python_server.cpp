/*
 * Test helpers that run python3 scripts as child processes on the loopback address, along with
 * file and port utilities. PythonServer spawns a script with its stdout on a pipe and takes the
 * port from the child's first "ready PORT" line. RecordingServer and RecordingProxy first create
 * their files in a caller's directory and pass those paths to their script. Their queries then
 * reread the record file on each call, so results include whatever the child has written so far.
 */
#include "support/python_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace test_support {

std::filesystem::path support_script(const std::string& name) {
  const char* source = std::getenv("LUMERAND_SOURCE_DIR");
  if (!source)
    throw std::runtime_error("LUMERAND_SOURCE_DIR is not set");
  return std::filesystem::path(source) / "desktop" / "tests" / "support" / name;
}

TempDir::TempDir() {
  std::random_device random;
  // create_directory returns false when the name already exists, so a clash just draws a new
  // random suffix; after 100 clashes it gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("lumerand-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PythonServer::PythonServer(const std::filesystem::path& script,
                           const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0)
    throw std::runtime_error("pipe failed");
  // -B: the helpers import each other, and their bytecode must not land in the source tree.
  std::vector<std::string> argv_text{"python3", "-B", script.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the pipe's write end becomes stdout and the read end is closed, so only the
  // parent reads.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the parent kept its own writer open, read would never report end of file when the child
  // dies before printing.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("python3 could not be started");
  }
  // Read the ready line; a loaded machine can take long to start python.
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reading stops at a newline, after 60 seconds, or at end of file or error; poll waits in 200 ms
  // steps so the deadline is checked even when nothing arrives.
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0)
      continue;
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0)
      break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // Anything but a first line starting "ready " gets the child terminated and reaped before the
  // throw, since no destructor runs for an object whose constructor threw.
  if (line.rfind("ready ", 0) != 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("test server did not start: " + script.string());
  }
  // atoi reads the digits after the six-character prefix and stops at the newline: "ready 8123\n"
  // gives 8123.
  port_ = std::atoi(line.c_str() + 6);
}

PythonServer::~PythonServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string PythonServer::origin(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_);
}

namespace {

std::filesystem::path fresh_file(const std::filesystem::path& dir, const std::string& stem) {
  // The counter is shared by every call in the process, so one server's files get distinct names
  // such as "routes-1" and "record-2", and later servers never reuse them.
  static int counter = 0;
  return dir / (stem + "-" + std::to_string(++counter));
}

}  // namespace

RecordingServer::RecordingServer(const std::filesystem::path& dir, const std::string& routes_json,
                                 const std::vector<std::string>& extra) {
  routes_ = fresh_file(dir, "routes");
  record_ = fresh_file(dir, "record");
  write_file(routes_, routes_json);
  write_file(record_, "");
  std::vector<std::string> args{"--routes", routes_.string(), "--record", record_.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  server_ = std::make_unique<PythonServer>(support_script("recording_server.py"), args);
}

void RecordingServer::set_routes(const std::string& routes_json) {
  // Written aside and renamed, so the server never reads half a file.
  const auto next = routes_.string() + ".next";
  write_file(next, routes_json);
  // The ".next" file sits beside the routes file, so the rename stays within one filesystem, where
  // POSIX replaces the target in a single step.
  std::filesystem::rename(next, routes_);
}

namespace {

// The record file: "tls …" lines, and "request N" lines each followed by N bytes.
struct Record {
  std::vector<std::string> requests;
  std::vector<std::string> tls_lines;
};

// "tls " lines are kept whole, a "request N" line is followed by exactly N raw bytes and one
// separating newline, and other lines are skipped; "request 5\nhello\ntls x\n" gives request
// "hello" and line "tls x".
Record read_record(const std::filesystem::path& path) {
  const std::string text = read_file(path);
  Record record;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("tls ", 0) == 0) {
      record.tls_lines.push_back(line);
    } else if (line.rfind("request ", 0) == 0) {
      // Eight is the length of "request "; the byte count lets a request contain newlines without
      // breaking the framing.
      const std::size_t length = std::stoul(line.substr(8));
      record.requests.push_back(text.substr(at, length));
      at += length + 1;
    }
  }
  return record;
}

}  // namespace

std::vector<std::string> RecordingServer::requests() const {
  return read_record(record_).requests;
}

std::vector<std::string> RecordingServer::tls_lines() const {
  return read_record(record_).tls_lines;
}

RecordingProxy::RecordingProxy(const std::filesystem::path& dir) {
  record_ = fresh_file(dir, "proxy-record");
  write_file(record_, "");
  server_ = std::make_unique<PythonServer>(support_script("recording_proxy.py"),
                                           std::vector<std::string>{"--record", record_.string()});
}

std::vector<std::string> RecordingProxy::requests() const {
  std::istringstream lines(read_file(record_));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

TestCertificates::TestCertificates(const std::filesystem::path& where) : dir(where) {
  const std::string command =
      "python3 -B '" + support_script("test_certificates.py").string() + "' '" + dir.string() + "'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("test certificates could not be made");
  ca_pem = read_file(dir / "ca.pem");
}

std::vector<std::string> TestCertificates::server_args(const std::string& name) const {
  return {"--tls-cert", (dir / (name + ".pem")).string(), "--tls-key",
          (dir / (name + ".key")).string()};
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

int unused_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(s);
    throw std::runtime_error("no free port");
  }
  close(s);
  return ntohs(address.sin_port);
}

}  // namespace test_support
