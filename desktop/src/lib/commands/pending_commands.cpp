// Stand-ins for the commands not written yet; each answers that it is not available.
#include "lib/commands/commands.hpp"

namespace commands {

namespace {
Answer not_available() {
  return std::unexpected(std::string("pas encore disponible"));
}
}  // namespace

Answer ping_site(Held&, Services&) {
  return not_available();
}
Answer push_snapshot(Held&, Services&) {
  return not_available();
}
Answer pull_snapshot(Held&, Services&) {
  return not_available();
}
Answer ask_orvelle(Held&, Services&, std::string) {
  return not_available();
}
Answer fetch_brief(Held&, Services&) {
  return not_available();
}

}  // namespace commands
