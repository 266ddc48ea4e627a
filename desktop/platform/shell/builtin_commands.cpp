/*
 * Answers the shell's built-in commands from the constant AppContext alone. answer_builtin splits
 * "plugin:group|command" at the first bar and hands the command to that group's function. Any
 * other shape, group or command answers command_not_found with the full name as given.
 */
#include "platform/shell/builtin_commands.hpp"

#include <string>

namespace shell {
namespace {

// Rebuilds the text form: 1, 2, 3 with pre-release "rc.1" gives "1.2.3-rc.1".
std::string version_text(const SemVer& v) {
  std::string text =
      std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty())
    text += "-" + v.pre_release;
  if (!v.build_metadata.empty())
    text += "+" + v.build_metadata;
  return text;
}

InvokeAnswer answer_app(const AppContext& context, std::string_view command,
                        std::string_view full_name) {
  if (command == "name")
    return json::Value(context.package.name);
  if (command == "version")
    return json::Value(version_text(context.package.version));
  if (command == "identifier")
    return json::Value(context.config.identifier);
  if (command == "shell_version")
    return json::Value(shell_version);
  return std::unexpected(command_not_found(full_name));
}

// The title as configured: no built-in command that changes it is allowed.
InvokeAnswer answer_window(const AppContext& context, std::string_view command,
                           std::string_view full_name, std::string_view window_label) {
  // The first window whose label equals the caller's gives the title; with no match, the call
  // falls through to not found.
  if (command == "title")
    for (const WindowSettings& window : context.config.windows)
      if (window.label == window_label)
        return json::Value(window.title);
  return std::unexpected(command_not_found(full_name));
}

}  // namespace

InvokeAnswer answer_builtin(const AppContext& context, std::string_view full_name,
                            std::string_view window_label) {
  std::string_view rest = full_name;
  if (!rest.starts_with("plugin:"))
    return std::unexpected(command_not_found(full_name));
  // Drops the seven characters of "plugin:". For "plugin:app|name", group is "app" and command is
  // "name". Any later bars stay in the command, so "plugin:app|name|x" is not found.
  rest.remove_prefix(7);
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos)
    return std::unexpected(command_not_found(full_name));
  std::string_view group = rest.substr(0, bar);
  std::string_view command = rest.substr(bar + 1);
  if (group == "app")
    return answer_app(context, command, full_name);
  if (group == "window")
    return answer_window(context, command, full_name, window_label);
  return std::unexpected(command_not_found(full_name));
}

}  // namespace shell
