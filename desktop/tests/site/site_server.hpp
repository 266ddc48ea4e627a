// A python3 stand-in for the site on 127.0.0.1: scripted replies, recorded requests.
#pragma once

#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/reader.hpp"
#include "platform/json/value.hpp"
#include "platform/json/writer.hpp"

extern char** environ;

namespace site_test {

struct Recorded {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // Every value sent under that name.
  std::vector<std::string> header(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
      if (key == name)
        values.push_back(value);
    return values;
  }
};

class SiteServer {
 public:
  explicit SiteServer(std::filesystem::path dir) : dir_(std::move(dir)) {
    std::filesystem::create_directories(dir_);
    const std::string script =
        std::string(std::getenv("LUMERAND_SOURCE_DIR")) + "/desktop/tests/site/site_server.py";
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
      throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::string dir_text = dir_.string();
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                    dir_text.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    if (spawned != 0)
      throw std::runtime_error("python3 did not start");
    FILE* out = fdopen(from_child[0], "r");
    char line[128] = {};
    const bool ready = std::fgets(line, sizeof line, out) != nullptr;
    std::fclose(out);
    int port = 0;
    if (!ready || std::sscanf(line, "ready %d", &port) != 1) {
      stop();
      throw std::runtime_error("site server did not start");
    }
    url_ = "http://127.0.0.1:" + std::to_string(port);
  }
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;
  ~SiteServer() { stop(); }

  // "http://127.0.0.1:PORT", no trailing slash.
  const std::string& url() const { return url_; }

  // The reply to every following request; reason is what the status line says.
  void reply(int status, const std::string& body, const std::string& reason = "Whatever") {
    write_reply(json::Object{{"status", status}, {"body", body}, {"reason", reason}});
  }
  // Sends the head and the start of the body, then waits `seconds` before closing.
  void reply_stalled(int status, const std::string& start, int seconds) {
    write_reply(json::Object{{"status", status}, {"body", start}, {"stall", seconds}});
  }
  // The head starts with exactly `status_line`.
  void reply_status_line(const std::string& status_line, const std::string& body) {
    write_reply(json::Object{{"status_line", status_line}, {"body", body}});
  }
  void reply_bytes(int status, const std::string& hex) {
    write_reply(json::Object{{"status", status}, {"body_hex", hex}});
  }

  // Forgets the requests received and the reply set.
  void reset() {
    std::filesystem::remove(dir_ / "requests.jsonl");
    std::filesystem::remove(dir_ / "reply.json");
  }

  // The requests received so far, in order.
  std::vector<Recorded> requests() const {
    std::vector<Recorded> recorded;
    std::ifstream log(dir_ / "requests.jsonl");
    for (std::string line; std::getline(log, line);) {
      auto value = json::parse(line);
      if (!value)
        throw std::runtime_error("bad request log: " + value.error());
      Recorded r{*value->find("method")->as_string(),
                 *value->find("path")->as_string(),
                 {},
                 *value->find("body")->as_string()};
      for (const auto& header : *value->find("headers")->as_array())
        r.headers.emplace_back(*(*header.as_array())[0].as_string(),
                               *(*header.as_array())[1].as_string());
      recorded.push_back(std::move(r));
    }
    return recorded;
  }

 private:
  void stop() {
    close(stdin_);  // the server ends when its input closes
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  void write_reply(const json::Value& reply) {
    const auto tmp = dir_ / "reply.json.tmp";
    std::ofstream(tmp) << json::write_compact(reply);
    std::filesystem::rename(tmp, dir_ / "reply.json");
  }

  std::filesystem::path dir_;
  std::string url_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

// A 127.0.0.1 port on which nothing listens (bound once, then released).
inline int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace site_test

namespace site_test {

// A new empty directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumerand-site-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace site_test

namespace site_test {

// One server for the whole test program, started on first use; python3 is slow to start.
inline SiteServer& shared_server() {
  static TempDir dir;
  static SiteServer server(dir.path() / "server");
  server.reset();
  return server;
}

}  // namespace site_test
