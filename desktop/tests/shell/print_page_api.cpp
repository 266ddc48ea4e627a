// Prints the shell's page-side API script, for the script's own test.
#include <cstdio>

#include "platform/shell/context.hpp"

int main() {
  const std::string_view script = shell::page_api_script();
  return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() ? 0 : 1;
}
