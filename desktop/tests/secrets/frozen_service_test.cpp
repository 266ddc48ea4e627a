// The Secret Service backend when the service is there but never answers: a
// private bus on which this process owns org.freedesktop.secrets and drops
// every call made to it.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/secrets/libsecret_store.hpp"

namespace {

// Runs on every message of the owner connection. An incoming method call is unreffed and replaced
// by nullptr, which GDBus treats as dropped, so no reply is ever sent; replies, signals and
// outgoing messages pass through unchanged.
GDBusMessage* drop_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

// Each test gets its own dbus-daemon child, with the session bus variable pointed at it, a
// connection that owns org.freedesktop.secrets on it, and the dropping filter on that connection.
class FrozenService : public testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    // The child dup2s the pipe's write end onto fd 1, so --print-address=1 writes the bus address
    // into the pipe. The parent closes its own write end before reading, so read hits end of file
    // instead of blocking if the daemon exits without printing.
    ASSERT_EQ(::pipe(out), 0);
    daemon_ = ::fork();
    ASSERT_GE(daemon_, 0);
    if (daemon_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--print-address=1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string address;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
    ::close(out[0]);
    // An empty address means the exec failed (the child exits 127) or the daemon printed nothing
    // before the first newline.
    ASSERT_FALSE(address.empty()) << "dbus-daemon gave no address";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    GError* error = nullptr;
    // The message-bus flag makes GDBus register with the daemon, so the connection has a unique
    // name before it asks for the well-known one.
    owner_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_TRUE(owner_) << error->message;
    GVariant* reply = g_dbus_connection_call_sync(
        owner_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    ASSERT_TRUE(reply) << error->message;
    g_variant_unref(reply);
    // The filter goes in only after RequestName has its reply, so that call is not dropped. From
    // here on, any caller of the secrets name waits until its own timeout.
    g_dbus_connection_add_filter(owner_, &drop_calls, nullptr, nullptr);
  }

  // The connection is released before the daemon is killed and reaped.
  void TearDown() override {
    if (owner_)
      g_object_unref(owner_);
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
  }

  pid_t daemon_ = -1;
  GDBusConnection* owner_ = nullptr;
};

TEST_F(FrozenService, EveryCallGivesUpWithTheKeyringLabel) {
  // A one-second timeout keeps the test short. Each of the three calls must fail with the same
  // text, which names that delay.
  secrets::LibsecretStore store("fr.lumerand.desktop.test", std::chrono::seconds(1));
  const std::string text = "Trousseau: le trousseau ne répond pas (délai de 1 s dépassé)";
  auto stored = store.store("site-token", "sek-Vb7-token");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), text);
  auto read = store.read("site-token");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), text);
  auto removed = store.remove("site-token");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error(), text);
}

}  // namespace
