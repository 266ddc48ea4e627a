// The page-side API in a bare script context: invoke over the transport hook.
"use strict";
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const vm = require("node:vm");

const source = execFileSync(process.argv[2], { encoding: "utf8" });

function page() {
  const sandbox = {};
  sandbox.window = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(source, sandbox);
  return sandbox;
}

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail("the promise was fulfilled");
}

const tests = {
  async "without a transport hook the call is rejected with a text"() {
    const w = page();
    assert.equal(await rejection(w.__LUMERAND__.core.invoke("load_workspace")),
                 "Pont de commandes indisponible");
  },
  async "the result is the hook's value, the arguments go through unchanged"() {
    const w = page();
    const calls = [];
    w.__LUMERAND_IPC__ = (cmd, args) => {
      calls.push([cmd, args]);
      return Promise.resolve({ ok: [1, 2] });
    };
    const payload = { payload: { nom: "Léa" } };
    assert.deepEqual(await w.__LUMERAND__.core.invoke("save_bien", payload), { ok: [1, 2] });
    assert.equal(calls[0][1], payload);
    await w.__LUMERAND__.core.invoke("load_workspace");
    // The empty object comes from the page's realm: compare its text.
    assert.equal(JSON.stringify(calls[1]), '["load_workspace",{}]');
  },
  async "errors reach the page as plain strings"() {
    const w = page();
    const cases = [
      [() => Promise.reject(new Error("Nom du bien requis")), "Nom du bien requis"],
      [() => Promise.reject("Command x not found"), "Command x not found"],
      [() => { throw new Error("Écriture: disque plein"); }, "Écriture: disque plein"],
      [() => Promise.reject(42), "42"],
    ];
    for (const [hook, text] of cases) {
      w.__LUMERAND_IPC__ = hook;
      const error = await rejection(w.__LUMERAND__.core.invoke("x"));
      assert.equal(typeof error, "string");
      assert.equal(error, text);
    }
  },
  async "the hook may arrive after the script ran, and wrappers name the built-ins"() {
    const w = page();
    const names = [];
    w.__LUMERAND_IPC__ = (cmd) => { names.push(cmd); return Promise.resolve(cmd); };
    await w.__LUMERAND__.app.getName();
    await w.__LUMERAND__.app.getVersion();
    await w.__LUMERAND__.app.getIdentifier();
    await w.__LUMERAND__.app.getShellVersion();
    await w.__LUMERAND__.window.getTitle();
    assert.deepEqual(names, ["plugin:app|name", "plugin:app|version", "plugin:app|identifier",
                             "plugin:app|shell_version", "plugin:window|title"]);
  },
  async "the global can be neither replaced nor defined twice"() {
    const w = page();
    const api = w.__LUMERAND__;
    vm.runInContext(source, w);
    assert.throws(() => { w.__LUMERAND__ = { core: { invoke: () => "fake" } }; }, TypeError);
    assert.throws(() => { api.core.invoke = null; }, TypeError);
    assert.equal(w.__LUMERAND__, api);
  },
};

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries(tests)) {
    try {
      await test();
      console.log("ok   " + name);
    } catch (error) {
      failed += 1;
      console.log("FAIL " + name + "\n" + error.stack);
    }
  }
  process.exit(failed ? 1 : 0);
})();
