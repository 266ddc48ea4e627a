// The page-side API that every page of the program runs before its own scripts.
#include "platform/shell/context.hpp"

namespace shell {
namespace {

// The transport's snippet defines window.__LUMERAND_IPC__(cmd, args); it is
// looked up at each call, so the two scripts may run in either order.
constexpr std::string_view script = R"js((function () {
  "use strict";
  if (window.__LUMERAND__) return;
  function asText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }
  function invoke(cmd, args) {
    var send = window.__LUMERAND_IPC__;
    if (typeof send !== "function") {
      return Promise.reject("Pont de commandes indisponible");
    }
    var body = args === undefined ? {} : args;
    return new Promise(function (resolve, reject) {
      Promise.resolve()
        .then(function () { return send(String(cmd), body); })
        .then(resolve, function (error) { reject(asText(error)); });
    });
  }
  var api = {
    core: { invoke: invoke },
    app: {
      getName: function () { return invoke("plugin:app|name"); },
      getVersion: function () { return invoke("plugin:app|version"); },
      getIdentifier: function () { return invoke("plugin:app|identifier"); },
      getShellVersion: function () { return invoke("plugin:app|shell_version"); }
    },
    window: {
      getTitle: function () { return invoke("plugin:window|title"); }
    }
  };
  Object.freeze(api.core);
  Object.freeze(api.app);
  Object.freeze(api.window);
  Object.defineProperty(window, "__LUMERAND__", {
    value: Object.freeze(api), writable: false, configurable: false, enumerable: false
  });
})();
)js";

}  // namespace

std::string_view page_api_script() {
  return script;
}

}  // namespace shell
