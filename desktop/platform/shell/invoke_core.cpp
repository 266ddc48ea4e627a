// App::invoke: the one path every call takes, whatever the transport.
#include "platform/shell/app.hpp"

#include <optional>

#include "platform/shell/access_check.hpp"
#include "platform/shell/app_state.hpp"
#include "platform/shell/builtin_commands.hpp"

namespace shell {
namespace {

// The program's handler runs behind a C-facing transport: nothing it throws
// may escape, and a handler that claims a name must answer it.
InvokeAnswer call_handler(const InvokeHandler& handler, const ManagedState& managed,
                          InvokeRequest& request) {
  if (!handler)
    return std::unexpected(command_not_found(request.command));
  std::optional<InvokeAnswer> answer;
  Invoke call{request.command, std::move(request.body), managed, [&answer](InvokeAnswer a) {
                if (!answer)
                  answer = std::move(a);
              }};
  bool recognised = false;
  try {
    recognised = handler(call);
  } catch (const std::exception& e) {
    return std::unexpected("Erreur interne: " + std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("Erreur interne"));
  }
  if (answer)
    return std::move(*answer);
  if (!recognised)
    return std::unexpected(command_not_found(request.command));
  return std::unexpected("Command " + request.command + " gave no answer");
}

}  // namespace

InvokeAnswer App::invoke(InvokeRequest request) {
  std::lock_guard lock(state_->invoke_mutex);
  if (!accepts_key(request.key))
    return std::unexpected(std::string(invalid_invoke_key));
  const AppContext& context = state_->context;
  auto allowed = check_access(context.access.resolved, request.command, request.window_label,
                              request.webview_label, request.origin);
  if (!allowed)
    return std::unexpected(allowed.error());
  if (request.command.starts_with("plugin:"))
    return answer_builtin(context, request.command, request.window_label);
  return call_handler(state_->handler, state_->managed, request);
}

}  // namespace shell
