// Test servers run as python3 child processes on 127.0.0.1, and what they record.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// desktop/tests/support/<name> in the source tree (from LUMERAND_SOURCE_DIR).
std::filesystem::path support_script(const std::string& name);

// A fresh directory under the system's temporary one, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Starts `python3 -B script args…`, waits (at most 10 s) for its "ready PORT" line,
// and on destruction ends that process, by its PID, and reaps it. Throws when
// the server doesn't come up.
class PythonServer {
 public:
  PythonServer(const std::filesystem::path& script, const std::vector<std::string>& args);
  ~PythonServer();
  PythonServer(const PythonServer&) = delete;
  PythonServer& operator=(const PythonServer&) = delete;
  int port() const { return port_; }
  std::string origin(const std::string& scheme = "http") const;  // "http://127.0.0.1:PORT"

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// A recording_server.py child with its routes and record files in `dir`.
// `routes_json` is the whole routes object; `extra` are further options (TLS).
class RecordingServer {
 public:
  RecordingServer(const std::filesystem::path& dir, const std::string& routes_json,
                  const std::vector<std::string>& extra = {});
  int port() const { return server_->port(); }
  std::string origin(const std::string& scheme = "http") const { return server_->origin(scheme); }
  // Replaces the routes; requests from now on are answered from the new ones.
  void set_routes(const std::string& routes_json);
  // Each request as received, head and body, in arrival order.
  std::vector<std::string> requests() const;
  // The "tls VERSION ALPN SNI" lines, one per TLS connection.
  std::vector<std::string> tls_lines() const;

 private:
  std::filesystem::path routes_;
  std::filesystem::path record_;
  std::unique_ptr<PythonServer> server_;
};

// A recording_proxy.py child; requests() gives the request line of each request.
class RecordingProxy {
 public:
  explicit RecordingProxy(const std::filesystem::path& dir);
  int port() const { return server_->port(); }
  std::string origin() const { return server_->origin(); }
  std::vector<std::string> requests() const;

 private:
  std::filesystem::path record_;
  std::unique_ptr<PythonServer> server_;
};

// The test CA and server certificates of test_certificates.py, made in `dir`.
struct TestCertificates {
  explicit TestCertificates(const std::filesystem::path& dir);
  std::filesystem::path dir;
  std::string ca_pem;  // the CA's certificate text, to hand to a client as its only root
  std::vector<std::string> server_args(const std::string& name) const;  // --tls-cert/--tls-key
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A TCP port on 127.0.0.1 that nothing listens on (bound, then closed).
int unused_port();

}  // namespace test_support
