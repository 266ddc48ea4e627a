/*
 * Implements SecretStore over the desktop Secret Service by driving libsecret's asynchronous calls
 * to completion on a private main context. Each of store, read and remove builds its own
 * Conversation (context pushed as thread default, a cancellable, a deadline timer), gets the
 * service proxy through connect, builds the one-attribute schema and attribute table, runs one
 * step through Conversation::await, and maps any GError to the "Trousseau: " text through
 * Conversation::failure. The Conversation must exist before the first libsecret call of an
 * operation and be destroyed after the last one, on the same thread. The unique_ptr aliases
 * release every GLib object on each return path.
 */
#include "platform/secrets/libsecret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace secrets {
namespace {

// Deleters that let std::unique_ptr release GLib and libsecret objects through their own free and
// unref functions.
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct TableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SchemaUnref {
  void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using ResultPtr = std::unique_ptr<GAsyncResult, ObjectUnref>;
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// How a keyring call failed: the user's text, and whether the secret service
// could not be reached at all (no session bus, no service on it).
struct Failure {
  std::string text;
  // remove() turns a failure with this flag into success; a timeout always leaves it false.
  bool unreachable = false;
};

// One keyring conversation on a private main context: libsecret has no
// timeout of its own, so a timer on that context cancels every step once the
// deadline passes. The caller's own main loop does not turn meanwhile, as
// with libsecret's blocking calls.
class Conversation {
 public:
  explicit Conversation(std::chrono::milliseconds timeout)
      : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    // Pushed before any libsecret call so that their completion callbacks are dispatched on
    // context_, the only context await turns.
    g_main_context_push_thread_default(context_);
    timer_ = g_timeout_source_new(static_cast<guint>(timeout.count()));
    // The destructor destroys this source first, so the callback never runs after the object is
    // gone.
    g_source_set_callback(timer_, &Conversation::on_deadline, this, nullptr);
    g_source_attach(timer_, context_);
    // Rounded up for the message: 1500 ms gives (1500 + 999) / 1000 = 2 s, and 5000 ms gives 5 s.
    seconds_ = static_cast<long>((timeout.count() + 999) / 1000);
  }
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;
  // The pop must match the constructor's push on the same thread; the timer is destroyed before
  // anything it points at.
  ~Conversation() {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    g_object_unref(cancellable_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  GCancellable* cancellable() const { return cancellable_; }
  bool timed_out() const { return timed_out_; }

  // Starts one asynchronous step through start(callback, user_data) and turns
  // the private context until its result arrives. A cancelled step still
  // reports back, so this always ends.
  template <typename Start>
  ResultPtr await(Start start) {
    GAsyncResult* result = nullptr;
    start(&Conversation::on_ready, &result);
    while (!result) g_main_context_iteration(context_, TRUE);
    return ResultPtr(result);
  }

  // Once the deadline has passed, any error is reported as the timeout, for example "délai de 5 s
  // dépassé" for 5000 ms. Otherwise only an unknown service or an unowned bus name counts as
  // unreachable, and the D-Bus remote error prefix is stripped so that only the message remains.
  Failure failure(GError* error) const {
    if (timed_out_)
      return {"Trousseau: le trousseau ne répond pas (délai de " + std::to_string(seconds_) +
                  " s dépassé)",
              false};
    bool unreachable = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                       g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_dbus_error_strip_remote_error(error);
    return {"Trousseau: " + one_line(error->message), unreachable};
  }

 private:
  // Takes its own reference because the result belongs to libsecret and would otherwise be
  // released once the callback returns.
  static void on_ready(GObject*, GAsyncResult* result, gpointer user_data) {
    *static_cast<GAsyncResult**>(user_data) = G_ASYNC_RESULT(g_object_ref(result));
  }
  // Fires once; cancelling makes the pending step finish with a cancellation error, which
  // failure() then reports as the timeout.
  static gboolean on_deadline(gpointer user_data) {
    auto* self = static_cast<Conversation*>(user_data);
    self->timed_out_ = true;
    g_cancellable_cancel(self->cancellable_);
    return G_SOURCE_REMOVE;
  }
  // A null message gives ""; line breaks become spaces and trailing blanks are dropped, so
  // "Locked\n" becomes "Locked".
  static std::string one_line(const char* message) {
    std::string text = message ? message : "";
    for (char& c : text)
      if (c == '\n' || c == '\r')
        c = ' ';
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GSource* timer_ = nullptr;
  long seconds_ = 0;
  bool timed_out_ = false;
};

// The service proxy; failing to get it means nothing is reachable.
std::expected<ServicePtr, Failure> connect(Conversation& talk) {
  // SECRET_SERVICE_NONE asks only for the proxy, without opening a session or loading collections.
  ResultPtr result = talk.await([&](GAsyncReadyCallback ready, gpointer data) {
    secret_service_get(SECRET_SERVICE_NONE, talk.cancellable(), ready, data);
  });
  GError* raw = nullptr;
  SecretService* service = secret_service_get_finish(result.get(), &raw);
  ErrorPtr error(raw);
  // A null service with no error is still reported as unreachable, with a fixed text.
  if (!service) {
    if (!error)
      return std::unexpected(Failure{"Trousseau: service de secrets indisponible", true});
    Failure failure = talk.failure(error.get());
    // Any connection failure except the timeout counts as unreachable, whatever its error code.
    failure.unreachable = !talk.timed_out();
    return std::unexpected(std::move(failure));
  }
  return ServicePtr(service);
}

SchemaPtr make_schema(const std::string& name) {
  // The list ends with a null pointer of pointer type, because a plain 0 could be passed through
  // the varargs as an int.
  return SchemaPtr(secret_schema_new(name.c_str(), SECRET_SCHEMA_NONE, "key",
                                     SECRET_SCHEMA_ATTRIBUTE_STRING,
                                     static_cast<const char*>(nullptr)));
}

// The attributes point into key, which must outlive the table.
TablePtr make_attributes(const std::string& key) {
  // Without destroy functions the table neither copies nor frees its strings, which is why key
  // must outlive it.
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(table, const_cast<char*>("key"), const_cast<char*>(key.c_str()));
  return TablePtr(table);
}

}  // namespace

LibsecretStore::LibsecretStore(std::string schema_name, std::chrono::milliseconds timeout)
    : schema_name_(std::move(schema_name)), timeout_(timeout) {}

std::expected<void, std::string> LibsecretStore::store(std::string_view key,
                                                       std::string_view secret) {
  Conversation talk(timeout_);
  auto service = connect(talk);
  if (!service)
    return std::unexpected(std::move(service.error().text));
  // An owned, null-terminated copy of the key, alive for the whole call, as the attribute table
  // requires.
  const std::string key_text(key);
  // For the schema "app" and the key "token", the keyring label is "app token".
  const std::string label = schema_name_ + " " + key_text;
  SchemaPtr schema = make_schema(schema_name_);
  TablePtr attributes = make_attributes(key_text);
  // Stored as bytes with their length: a token is kept whole whatever it holds.
  ValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  ResultPtr result = talk.await([&](GAsyncReadyCallback ready, gpointer data) {
    // The null collection stores into the default collection.
    secret_service_store(service->get(), schema.get(), attributes.get(), nullptr, label.c_str(),
                         value.get(), talk.cancellable(), ready, data);
  });
  GError* raw = nullptr;
  gboolean stored = secret_service_store_finish(service->get(), result.get(), &raw);
  ErrorPtr error(raw);
  // The error is checked first; a FALSE result without an error gets its own text.
  if (error)
    return std::unexpected(talk.failure(error.get()).text);
  if (!stored)
    return std::unexpected(std::string("Trousseau: le secret n'a pas été enregistré"));
  return {};
}

std::expected<std::optional<std::string>, std::string> LibsecretStore::read(std::string_view key) {
  Conversation talk(timeout_);
  auto service = connect(talk);
  if (!service)
    return std::unexpected(std::move(service.error().text));
  const std::string key_text(key);
  SchemaPtr schema = make_schema(schema_name_);
  TablePtr attributes = make_attributes(key_text);
  ResultPtr result = talk.await([&](GAsyncReadyCallback ready, gpointer data) {
    secret_service_lookup(service->get(), schema.get(), attributes.get(), talk.cancellable(), ready,
                          data);
  });
  GError* raw = nullptr;
  // A lookup that finds nothing returns null without an error, which becomes nullopt below.
  ValuePtr value(secret_service_lookup_finish(service->get(), result.get(), &raw));
  ErrorPtr error(raw);
  if (error)
    return std::unexpected(talk.failure(error.get()).text);
  if (!value)
    return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // Copied with its length, so a secret containing null bytes comes back whole; ValuePtr frees the
  // SecretValue afterwards.
  return std::optional<std::string>(std::string(bytes, length));
}

std::expected<void, std::string> LibsecretStore::remove(std::string_view key) {
  Conversation talk(timeout_);
  // A timed-out connect is not unreachable and stays an error.
  auto service = connect(talk);
  if (!service) {
    if (service.error().unreachable)
      return {};
    return std::unexpected(std::move(service.error().text));
  }
  const std::string key_text(key);
  SchemaPtr schema = make_schema(schema_name_);
  TablePtr attributes = make_attributes(key_text);
  ResultPtr result = talk.await([&](GAsyncReadyCallback ready, gpointer data) {
    secret_service_clear(service->get(), schema.get(), attributes.get(), talk.cancellable(), ready,
                         data);
  });
  GError* raw = nullptr;
  secret_service_clear_finish(service->get(), result.get(), &raw);
  ErrorPtr error(raw);
  if (!error)
    return {};  // FALSE without an error: there was nothing to remove
  Failure failure = talk.failure(error.get());
  // Only an unknown service or an unowned name on the clear call itself is forgiven here.
  if (failure.unreachable)
    return {};
  return std::unexpected(std::move(failure.text));
}

}  // namespace secrets
