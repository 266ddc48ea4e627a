// Generates the context's constants: the configuration from app.json, the
// permission manifests from the built-in groups' description, and the resolved
// access list that follows from the capability.
//   lm_gen_context OUT.cpp APP_JSON CAPABILITY_JSON PERMISSIONS_JSON
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cpp_literal.hpp"
#include "platform/json/reader.hpp"
#include "read_file.hpp"

namespace {

using tools::cpp_string;

// Every check in the generator throws this, and only main catches it, printing the message and
// exiting with 1.
struct Failure {
  std::string message;
};

// Read and parse errors are both prefixed with the path of the file at fault.
json::Value load(const std::string& path) {
  auto text = tools::read_file(path);
  if (!text)
    throw Failure{"cannot read " + path};
  auto value = json::parse(*text);
  if (!value)
    throw Failure{path + ": " + value.error()};
  return std::move(*value);
}

// where names the enclosing object in the message, as "app.json: missing `version`".
const json::Value& member(const json::Value& object, const std::string& key,
                          const std::string& where) {
  const json::Value* value = object.find(key);
  if (!value)
    throw Failure{where + ": missing `" + key + "`"};
  return *value;
}

std::string text(const json::Value& value, const std::string& where) {
  if (!value.is_string())
    throw Failure{where + ": expected a string"};
  return *value.as_string();
}

std::vector<std::string> texts(const json::Value& value, const std::string& where) {
  if (!value.is_array())
    throw Failure{where + ": expected an array"};
  std::vector<std::string> out;
  for (const json::Value& item : *value.as_array()) out.push_back(text(item, where));
  return out;
}

// Integers get ".0" so the emitted literal is a double, as 3 becomes "3.0"; other numbers go
// through std::to_string, which writes six decimals, as 2.5 becomes "2.500000". Negative, infinite
// and NaN values are refused.
std::string number_text(const json::Value& value, const std::string& where) {
  if (auto u = value.as_uint())
    return std::to_string(*u) + ".0";
  if (auto d = value.as_double(); d && std::isfinite(*d) && *d >= 0)
    return std::to_string(*d);
  throw Failure{where + ": expected a non-negative number"};
}

// Only lowercase letters, digits and underscores pass, so a key written after "w." cannot carry
// other code into the output.
bool is_field_name(const std::string& key) {
  if (key.empty())
    return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9')))
      return false;
  return true;
}

// Each key of a window object is the WindowSettings field of the same name, so
// an unknown key fails to compile instead of being ignored.
std::string window_code(const json::Value& window, std::size_t index) {
  const std::string where = "windows[" + std::to_string(index) + "]";
  if (!window.is_object())
    throw Failure{where + ": expected an object"};
  std::string code = "  {\n    shell::WindowSettings w;\n";
  // A string becomes a C++ literal and a bool true or false; anything else must be a number, so
  // arrays, objects and null fail in number_text with a path such as "windows[0].title".
  for (const auto& [key, value] : *window.as_object()) {
    if (!is_field_name(key))
      throw Failure{where + ": bad setting name `" + key + "`"};
    std::string rhs;
    if (value.is_string())
      rhs = cpp_string(*value.as_string());
    else if (value.is_bool())
      rhs = *value.as_bool() ? "true" : "false";
    else
      rhs = number_text(value, where + "." + key);
    code += "    w." + key + " = " + rhs + ";\n";
  }
  code += "    config.windows.push_back(std::move(w));\n  }\n";
  return code;
}

// ASCII letters are lowercased and digits kept; each run of other characters becomes one
// underscore, never at the start, and trailing ones are dropped: "My--App!" gives "my_app".
std::string lower_snake(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
      continue;
    }
    if (!out.empty() && out.back() != '_')
      out.push_back('_');
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

// Underscores become hyphens: "allow-" and "set_title" give "allow-set-title".
std::string permission_id(const std::string& prefix, const std::string& command) {
  std::string id = prefix + command;
  for (char& c : id)
    if (c == '_')
      c = '-';
  return id;
}

struct Manifest {
  std::vector<std::string> commands;
  std::vector<std::string> default_members;
};

struct Permission {
  std::string allowed;
  std::string denied;
};

// Follows references through manifests' default sets and collects each granted command, as
// "plugin:GROUP|COMMAND", into allowed or denied; both are sets, so duplicates collapse and the
// order is sorted.
class Resolver {
 public:
  Resolver(const std::map<std::string, Manifest>& manifests,
           const std::map<std::string, std::map<std::string, Permission>>& permissions)
      : manifests_(manifests), permissions_(permissions) {}

  // A reference is "MANIFEST:default", "MANIFEST:PERMISSION", or, inside a
  // manifest's set, a bare permission identifier of that manifest.
  void reach(const std::string& reference, const std::string& inside) {
    // The key pairs the reference with the manifest it is read in, so default sets that name each
    // other, or a reference reached twice, are expanded once and recursion ends.
    if (!seen_.insert(reference + "@" + inside).second)
      return;
    std::string manifest = inside;
    std::string name = reference;
    // The last colon splits, so "core:window:default" is manifest "core:window" and name
    // "default"; with no colon the name is looked up in inside, which is empty at the top level.
    if (std::size_t colon = reference.rfind(':'); colon != std::string::npos) {
      manifest = reference.substr(0, colon);
      name = reference.substr(colon + 1);
    }
    auto found = manifests_.find(manifest);
    if (found == manifests_.end())
      throw Failure{"unknown permission manifest in `" + reference + "`"};
    if (name == "default") {
      for (const std::string& m : found->second.default_members) reach(m, manifest);
      return;
    }
    // at cannot miss here, since generate fills manifests and permissions from the same keys.
    auto& entries = permissions_.at(manifest);
    auto permission = entries.find(name);
    if (permission == entries.end())
      throw Failure{"unknown permission `" + name + "` in `" + manifest + "`"};
    // "core:" is dropped from the group: allow-set-title in "core:window" yields
    // "plugin:window|set_title".
    const std::string group = manifest.starts_with("core:") ? manifest.substr(5) : manifest;
    if (!permission->second.allowed.empty())
      allowed.insert("plugin:" + group + "|" + permission->second.allowed);
    if (!permission->second.denied.empty())
      denied.insert("plugin:" + group + "|" + permission->second.denied);
  }

  std::set<std::string> allowed;
  std::set<std::string> denied;

 private:
  const std::map<std::string, Manifest>& manifests_;
  const std::map<std::string, std::map<std::string, Permission>>& permissions_;
  std::set<std::string> seen_;
};

std::string generate(const json::Value& app, const json::Value& capability,
                     const json::Value& description) {
  std::string out =
      "// Generated by lm_gen_context from app.json and capabilities/; not edited by hand.\n"
      "#include \"lib/context/app_constants.hpp\"\n\n"
      "#include <utility>\n\n"
      "namespace context {\n\n";

  const std::string product = text(member(app, "product_name", "app.json"), "product_name");
  const std::string version = text(member(app, "version", "app.json"), "version");
  out += "shell::AppConfig generated_config() {\n  shell::AppConfig config;\n";
  out += "  config.product_name = " + cpp_string(product) + ";\n";
  out += "  config.version = " + cpp_string(version) + ";\n";
  out += "  config.identifier = " +
         cpp_string(text(member(app, "identifier", "app.json"), "identifier")) + ";\n";
  out += "  config.frontend_dist = " +
         cpp_string(text(member(app, "frontend_dist", "app.json"), "frontend_dist")) + ";\n";
  for (const std::string& icon : texts(member(app, "bundle_icons", "app.json"), "bundle_icons"))
    out += "  config.bundle_icons.push_back(" + cpp_string(icon) + ");\n";
  const json::Value& windows = member(app, "windows", "app.json");
  if (!windows.is_array())
    throw Failure{"app.json: `windows` is not an array"};
  // Each window becomes its own block in generated_config, in array order.
  for (std::size_t i = 0; i < windows.as_array()->size(); ++i)
    out += window_code((*windows.as_array())[i], i);
  out += "  return config;\n}\n\n";

  // The package row holds product, version, description and the lower_snake form of the product
  // name, as "My App" gives "my_app".
  out += "PackageConstants generated_package() {\n  return {" + cpp_string(product) + ", " +
         cpp_string(version) + ", " +
         cpp_string(text(member(app, "description", "app.json"), "description")) + ", " +
         cpp_string(lower_snake(product)) + "};\n}\n\n";

  // Manifests: each command gives an allow- and a deny- permission.
  if (!description.is_object())
    throw Failure{"permissions: expected an object"};
  std::map<std::string, Manifest> manifests;
  std::map<std::string, std::map<std::string, Permission>> permissions;
  for (const auto& [key, value] : *description.as_object()) {
    Manifest manifest;
    manifest.commands = texts(member(value, "commands", key), key + ".commands");
    manifest.default_members = texts(member(value, "default", key), key + ".default");
    auto& entries = permissions[key];
    for (const std::string& command : manifest.commands) {
      // Both ids must be new in this manifest; a repeated command fails, and so do two that differ
      // only in _ versus -, as "a_b" and "a-b" both give "allow-a-b".
      if (!entries.emplace(permission_id("allow-", command), Permission{command, ""}).second ||
          !entries.emplace(permission_id("deny-", command), Permission{"", command}).second)
        throw Failure{key + ": command `" + command + "` listed twice"};
    }
    manifests.emplace(key, std::move(manifest));
  }

  // Three tables are built side by side in one pass over the manifests: manifest keys, one row per
  // permission id with its allowed and denied command, and one row per default member.
  std::string keys =
      "std::span<const std::string_view> generated_manifest_keys() {\n"
      "  static constexpr std::string_view rows[] = {\n";
  std::string rows =
      "std::span<const PermissionRow> generated_permissions() {\n"
      "  static constexpr PermissionRow rows[] = {\n";
  std::string members =
      "std::span<const DefaultMemberRow> generated_default_members() {\n"
      "  static constexpr DefaultMemberRow rows[] = {\n";
  // std::map iterates in key order, so identical input produces identical text.
  for (const auto& [key, manifest] : manifests) {
    keys += "      " + cpp_string(key) + ",\n";
    for (const auto& [id, permission] : permissions.at(key))
      rows += "      {" + cpp_string(key) + ", " + cpp_string(id) + ", " +
              cpp_string(permission.allowed) + ", " + cpp_string(permission.denied) + "},\n";
    for (const std::string& m : manifest.default_members)
      members += "      {" + cpp_string(key) + ", " + cpp_string(m) + "},\n";
  }
  const std::string close = "  };\n  return rows;\n}\n\n";
  // The three tables share one closing text, since each ends with the same "};" and return of
  // rows.
  out += keys + close + rows + close + members + close;

  // The capability: window patterns, the local origin, permission references.
  Resolver resolver(manifests, permissions);
  const json::Value& local = member(capability, "local", "capability");
  // The capability must set local to true, list no webview patterns and give exactly one window
  // pattern; every grant row below carries that single pattern.
  if (!local.is_bool() || !*local.as_bool())
    throw Failure{"capability: only the local origin is supported"};
  if (!texts(member(capability, "webviews", "capability"), "webviews").empty())
    throw Failure{"capability: webview patterns are not supported"};
  const auto window_patterns = texts(member(capability, "windows", "capability"), "windows");
  if (window_patterns.size() != 1)
    throw Failure{"capability: exactly one window pattern is supported"};
  for (const std::string& reference :
       texts(member(capability, "permissions", "capability"), "permissions"))
    resolver.reach(reference, "");
  std::string grants =
      "std::span<const GrantRow> generated_grants() {\n"
      "  static constexpr GrantRow rows[] = {\n";
  auto add_grants = [&](const std::set<std::string>& names, bool denied) {
    for (const std::string& name : names)
      grants += "      {" + cpp_string(name) + ", " + cpp_string(window_patterns[0]) + ", " +
                (denied ? "true" : "false") + "},\n";
  };
  // Allowed names are written first with false, then denied ones with true, each group in sorted
  // order.
  add_grants(resolver.allowed, false);
  add_grants(resolver.denied, true);
  out += grants + close;
  out += "}  // namespace context\n";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: lm_gen_context OUT.cpp APP_JSON CAPABILITY_JSON PERMISSIONS_JSON\n");
    return 1;
  }
  try {
    // All three files are loaded and the whole source built before the write, so a bad input
    // writes nothing.
    std::string source = generate(load(argv[2]), load(argv[3]), load(argv[4]));
    if (!tools::write_file_if_changed(argv[1], source))
      throw Failure{std::string("cannot write ") + argv[1]};
  } catch (const Failure& failure) {
    // Any Failure, whether from reading, parsing, checking or writing, ends here with exit status
    // 1.
    std::fprintf(stderr, "lm_gen_context: %s\n", failure.message.c_str());
    return 1;
  }
  return 0;
}
