/*
 * Runs the loopback bridge as a single-threaded HTTP/1.1 server on 127.0.0.1. init binds the
 * listener, reads back the bound port (so port 0 becomes the one the kernel chose), creates the
 * wake pipe and installs SIGTERM and SIGINT handlers. run calls the setup hook, prints the ready
 * line with the URL and invoke key, then hands over to Loop. Loop polls the wake pipe, the
 * listener and every connection; reads fill a connection's input, answer_pending turns whole
 * requests into bytes on its output, and flush sends what the socket takes. wake_pipe is a
 * file-level global shared by the signal handler, the loop and every BridgeTransport.
 */
#include "platform/shell/bridge/bridge_transport.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <list>
#include <string_view>
#include <vector>

namespace shell::bridge {
namespace {

// Connections beyond this are closed at once; a browser opens about six.
constexpr std::size_t max_connections = 64;

// SIGTERM and SIGINT write one byte here; the loop wakes on it and stops.
int wake_pipe[2] = {-1, -1};

// Uses only write, which may be called from a signal handler; errno is restored so the interrupted
// code sees its own value. The pipe is non-blocking, so a full pipe cannot block the handler.
extern "C" void on_stop_signal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] auto n = write(wake_pipe[1], &byte, 1);
  errno = saved;
}

std::string system_text(int code) {
  return std::strerror(code);
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Unknown";
  }
}

// Content-Length is the body size even for HEAD, which omits the body; a 200 answer with "hello"
// gives "Content-Length: 5" and then the five bytes.
void append_response(std::string& out, const HttpAnswer& answer, bool keep_alive, bool head) {
  out += "HTTP/1.1 " + std::to_string(answer.status) + " ";
  out += reason_phrase(answer.status);
  out += "\r\nContent-Type: " + answer.content_type;
  out += "\r\nContent-Length: " + std::to_string(answer.body.size());
  out += keep_alive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
  if (!head)
    out += answer.body;
}

// `in` holds received bytes not yet parsed; `out` holds response bytes, of which the first `sent`
// have gone out.
struct Connection {
  int fd;
  std::string in;
  std::string out;
  std::size_t sent = 0;
  bool closing = false;  // close once `out` is sent
};

// Closes the connection sockets it accepted; the listener stays with the transport.
class Loop {
 public:
  Loop(App& app, int listener, std::uint16_t port) : app_(app), listener_(listener), port_(port) {}
  ~Loop() {
    for (auto& c : connections_) close(c.fd);
  }

  int run() {
    Limits limits;
    std::vector<pollfd> fds;
    // polled[i] belongs to fds[i + 2], after the wake pipe and the listener. std::list keeps those
    // iterators valid while other entries are erased or added.
    std::vector<std::list<Connection>::iterator> polled;
    for (;;) {
      fds.clear();
      polled.clear();
      fds.push_back({wake_pipe[0], POLLIN, 0});
      fds.push_back({listener_, POLLIN, 0});
      for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // A closing connection stops reading and asks for POLLOUT only while bytes remain; with
        // events 0, poll still reports errors and hangups.
        short events = it->closing ? 0 : POLLIN;
        if (it->sent < it->out.size())
          events |= POLLOUT;
        fds.push_back({it->fd, events, 0});
        polled.push_back(it);
      }
      // No timeout; on EINTR, such as from the stop signal itself, the sets are rebuilt and the
      // byte then waiting in the pipe ends the loop.
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR)
          continue;
        std::fprintf(stderr, "bridge: poll: %s\n", std::strerror(errno));
        return 1;
      }
      // Any event on the wake pipe stops at once with exit code 0; unsent output is dropped when
      // the destructor closes the sockets.
      if (fds[0].revents)
        return 0;
      if (fds[1].revents & POLLIN)
        accept_one();
      // A connection accepted in this round is not in polled and waits for the next poll.
      for (std::size_t i = 0; i < polled.size(); ++i) {
        auto it = polled[i];
        if (!serve(*it, fds[i + 2].revents, limits)) {
          close(it->fd);
          connections_.erase(it);
        }
      }
    }
  }

 private:
  void accept_one() {
    // The accepted socket is made non-blocking and close-on-exec at once; accept errors are
    // ignored.
    int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
      return;
    if (connections_.size() >= max_connections) {
      close(fd);
      return;
    }
    connections_.push_back(Connection{fd, {}, {}});
  }

  // False once the connection is done with.
  bool serve(Connection& c, short revents, const Limits& limits) {
    bool peer_closed = false;
    if (revents & POLLIN) {
      char chunk[64 * 1024];
      // Drains the socket until it would block, so parsing sees everything received so far.
      for (;;) {
        ssize_t n = recv(c.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
          c.in.append(chunk, static_cast<std::size_t>(n));
          continue;
        }
        // A peer that closed its side still gets answers for what was received, and they are sent
        // before the connection ends.
        if (n == 0)
          peer_closed = true;
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          return false;
        break;
      }
      answer_pending(c, limits);
    } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
      return false;
    }
    if (!flush(c))
      return false;
    // Kept open until the whole output has gone out.
    if (c.sent == c.out.size() && (c.closing || peer_closed))
      return false;
    return true;
  }

  // Answers every whole request received so far, in order.
  void answer_pending(Connection& c, const Limits& limits) {
    // Stops once a request closes the connection; bytes after it are never answered.
    while (!c.closing) {
      ParseResult result = parse_request(c.in, limits);
      if (std::holds_alternative<Incomplete>(result))
        return;
      // The malformed request is answered with its own status and reason, the rest of the input is
      // discarded, and the connection closes after sending.
      if (auto* bad = std::get_if<Malformed>(&result)) {
        append_response(c.out, HttpAnswer{bad->status, "text/plain; charset=utf-8", bad->reason},
                        false, false);
        c.in.clear();
        c.closing = true;
        return;
      }
      auto& parsed = std::get<Parsed>(result);
      HttpAnswer answer = answer_request(app_, parsed.request, port_);
      append_response(c.out, answer, parsed.request.keep_alive, parsed.request.method == "HEAD");
      // Removes only the consumed bytes, so a pipelined next request starts at the front.
      c.in.erase(0, parsed.consumed);
      if (!parsed.request.keep_alive)
        c.closing = true;
    }
  }

  // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE. A send that would
  // block returns true and leaves the rest for the next POLLOUT; a return of 0 or any other error
  // ends the connection.
  bool flush(Connection& c) {
    while (c.sent < c.out.size()) {
      ssize_t n = send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
      if (n > 0) {
        c.sent += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
      return false;
    }
    // Cleared once fully sent, so the buffer does not grow across requests.
    c.out.clear();
    c.sent = 0;
    return true;
  }

  App& app_;
  int listener_;
  std::uint16_t port_;
  std::list<Connection> connections_;
};

}  // namespace

BridgeTransport::BridgeTransport(std::uint16_t port, std::FILE* ready)
    : port_(port), ready_(ready) {}

BridgeTransport::~BridgeTransport() {
  if (listener_ >= 0)
    close(listener_);
  // Default handlers come back before the pipe closes, so a late signal does not write to a closed
  // descriptor.
  if (wake_pipe[0] >= 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    wake_pipe[0] = wake_pipe[1] = -1;
  }
}

std::expected<void, std::string> BridgeTransport::init() {
  std::string where = "127.0.0.1:" + std::to_string(port_);
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0)
    return std::unexpected("cannot listen on " + where + ": " + system_text(errno));
  int on = 1;
  // Lets a restart bind the port while old connections linger; its result is not checked.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
      listen(listener_, 64) < 0)
    return std::unexpected("cannot listen on " + where + ": " + system_text(errno));
  socklen_t length = sizeof address;
  if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) < 0)
    return std::unexpected("cannot listen on " + where + ": " + system_text(errno));
  // The real port, used by the ready line and by the Origin comparison.
  port_ = ntohs(address.sin_port);

  // The pipe is created once per process and reused by later transports.
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) < 0)
    return std::unexpected("cannot create the stop pipe: " + system_text(errno));
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  return {};
}

int BridgeTransport::run(App& app) {
  // The hook runs before the ready line, so a failing hook exits with 1 and prints no ready line.
  if (auto setup = app.run_setup_hook(); !setup) {
    std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().c_str());
    return 1;
  }
  std::fprintf(ready_, "bridge http://127.0.0.1:%u/ key=%s\n", static_cast<unsigned>(port_),
               app.invoke_key().c_str());
  std::fflush(ready_);
  Loop loop(app, listener_, port_);
  return loop.run();
}

}  // namespace shell::bridge
