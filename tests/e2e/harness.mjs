// Starts the loopback bridge, the python site double and Chromium for the page tests.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import assert from "node:assert/strict";
import { after, before } from "node:test";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));

export const artifactsDir = process.env.LUMERAND_ARTIFACTS ?? path.join(here, "..", "..", "build", "test-artifacts");

const START_TIMEOUT_MS = 20000;

// Loopback servers are reached directly, whatever proxy the machine is set up with.
function directEnv(extra) {
  const env = { ...process.env, ...extra };
  for (const name of ["HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY", "https_proxy", "http_proxy", "all_proxy"]) {
    delete env[name];
  }
  env.NO_PROXY = env.no_proxy = "127.0.0.1,localhost";
  return env;
}

// Resolves with the child's first line of standard output; fails when the child exits
// first or stays silent past the time limit.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => {
      reject(new Error(`${what}: no ready line within ${START_TIMEOUT_MS} ms`));
    }, START_TIMEOUT_MS);
    lines.once("line", (line) => {
      clearTimeout(timer);
      resolve(line);
    });
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited before its ready line (code ${code}, signal ${signal})`));
    });
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", () => resolve());
    child.kill("SIGTERM");
  });
}

// A bridge on a fresh data directory; `call` sends a command as the page would.
export async function startBridge() {
  const bin = process.env.LUMERAND_BRIDGE;
  assert.ok(bin, "LUMERAND_BRIDGE must name the lumerand-bridge executable");
  const home = mkdtempSync(path.join(tmpdir(), "lumerand-e2e-"));
  const child = spawn(bin, ["--memory-secrets"], {
    env: directEnv({ HOME: home, APPDATA: home }),
    stdio: ["ignore", "pipe", "inherit"],
  });
  let line;
  try {
    line = await firstLine(child, "lumerand-bridge");
  } catch (error) {
    await stopChild(child);
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
  const ready = /^bridge (http:\/\/127\.0\.0\.1:\d+\/) key=(\S+)$/.exec(line);
  assert.ok(ready, `unexpected ready line: ${line}`);
  const [, url, key] = ready;
  const apiScript = await (await fetch(url + "__shell/api.js")).text();
  const dataDir = path.join(home, "Lumerand", "Desktop");

  async function call(command, args = {}) {
    const response = await fetch(url + "ipc/" + encodeURIComponent(command), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Invoke-Key": key },
      body: JSON.stringify(args),
    });
    const body = await response.json();
    if (response.status !== 200) throw new Error(`${command} rejected (${response.status}): ${body}`);
    return body;
  }

  return {
    url,
    apiScript,
    dataDir,
    call,
    stateText: () => readFileSync(path.join(dataDir, "state.json"), "utf8"),
    state: () => JSON.parse(readFileSync(path.join(dataDir, "state.json"), "utf8")),
    async stop() {
      await stopChild(child);
      rmSync(home, { recursive: true, force: true });
    },
  };
}

// The maker's site as a python server on 127.0.0.1 (tests/e2e/site_server.py).
export async function startSite() {
  const child = spawn("python3", [path.join(here, "site_server.py")], {
    env: directEnv({}),
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await firstLine(child, "site_server.py");
  const ready = /^site (http:\/\/127\.0\.0\.1:\d+)$/.exec(line);
  assert.ok(ready, `unexpected ready line: ${line}`);
  const origin = ready[1];
  return {
    origin,
    // The requests the site has received, oldest first: method, path, token headers, body.
    requests: async () => (await fetch(origin + "/__requests")).json(),
    stop: () => stopChild(child),
  };
}

// The site for the calling test file, started before its first test and stopped after its last.
export function siteForFile() {
  const shared = {};
  before(async () => {
    shared.site = await startSite();
  });
  after(() => shared.site?.stop());
  return {
    get origin() {
      return shared.site.origin;
    },
    requests: () => shared.site.requests(),
  };
}

// A port on 127.0.0.1 that nothing listens on: bound once, then released.
export async function closedPort() {
  const net = await import("node:net");
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    env: directEnv({}),
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--disable-quic",
    ],
  });
}

// Records every text the status line takes, so that short-lived ones can be checked too.
const statusRecorder = `
  window.__statusLog = [];
  document.addEventListener("DOMContentLoaded", () => {
    const status = document.getElementById("status");
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) window.__statusLog.push(node.textContent);
      }
    }).observe(status, { childList: true });
  });
`;

// Opens the page in a fresh context. Options: `api` (run the bridge's page-side API
// first; default true), `timezoneId`, `now` (a fixed Date for the page's clock).
// Every confirmation is answered with `session.confirm` (default: cancel).
export async function openPage(browser, bridge, options = {}) {
  const context = await browser.newContext({
    timezoneId: options.timezoneId ?? "Europe/Paris",
    viewport: WINDOW_SIZES[0],
  });
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  const session = { page, context, confirm: false, dialogs: [], commands: [], calls: [], errors: [] };
  page.on("dialog", async (dialog) => {
    session.dialogs.push({ type: dialog.type(), message: dialog.message() });
    if (dialog.type() === "confirm" && session.confirm) await dialog.accept();
    else await dialog.dismiss();
  });
  page.on("request", (request) => {
    const { pathname } = new URL(request.url());
    if (!pathname.startsWith("/ipc/")) return;
    const command = decodeURIComponent(pathname.slice(5));
    session.commands.push(command);
    session.calls.push({ command, args: JSON.parse(request.postData() || "null") });
  });
  page.on("pageerror", (error) => session.errors.push(error.message));
  if (options.now) await page.clock.setFixedTime(options.now);
  if (options.api !== false) await page.addInitScript({ content: bridge.apiScript });
  await page.addInitScript({ content: statusRecorder });
  await page.goto(bridge.url + "index.html");
  if (options.api !== false) await waitForStatus(page, /^Prêt/);
  session.close = () => context.close();
  return session;
}

// A fresh bridge, seeded by `options.seed(bridge)` (its result kept as `fixture`), and the
// page opened on it; both end with the test `t`.
export async function openWorkspace(browser, t, options = {}) {
  const bridge = await startBridge();
  t.after(() => bridge.stop());
  const fixture = options.seed ? await options.seed(bridge) : undefined;
  const session = await openPage(browser, bridge, options);
  t.after(() => session.close());
  return Object.assign(session, { bridge, fixture });
}

// One Chromium for the calling test file, launched before its first test and closed after
// its last; pages open in fresh contexts of it.
export function browserForFile() {
  const shared = {};
  before(async () => {
    shared.browser = await launchBrowser();
  });
  after(() => shared.browser?.close());
  return {
    workspace: (t, options) => openWorkspace(shared.browser, t, options),
    page: (bridge, options) => openPage(shared.browser, bridge, options),
  };
}

// Waits until the page has sent at least `count` commands (bounded: 10 s).
export async function commandsReach(session, count) {
  for (let i = 0; i < 400 && session.commands.length < count; i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.ok(session.commands.length >= count, `the page sent only ${JSON.stringify(session.commands)}`);
}

export const statusOf = (page) => page.textContent("#status");

// Waits until the status line matches `pattern` (a RegExp); on a time-out, fails
// showing the text it holds.
export async function waitForStatus(page, pattern) {
  try {
    await page.waitForFunction(
      ([source, flags]) => new RegExp(source, flags).test(document.getElementById("status").textContent),
      [pattern.source, pattern.flags],
    );
  } catch {
    assert.fail(`status line never matched ${pattern}: it reads ${JSON.stringify(await statusOf(page))}`);
  }
}

// Runs a user action and returns the status line once it matches `pattern` (default: any
// text). The line is blanked first, so a text equal to the previous one is seen as well.
export async function act(page, action, pattern = /./) {
  await page.evaluate(() => {
    document.getElementById("status").textContent = "";
  });
  await action();
  await waitForStatus(page, pattern);
  return statusOf(page);
}

export const texts = (page, selector) => page.$$eval(selector, (els) => els.map((el) => el.textContent));

export const optionsOf = (page, selector) =>
  page.$$eval(selector + " option", (els) => els.map((el) => [el.value, el.textContent]));

// Which view is shown and which navigation button is active.
export async function shownView(page) {
  return page.evaluate(() => ({
    shown: [...document.querySelectorAll("section.view:not(.hidden)")].map((el) => el.id),
    active: [...document.querySelectorAll("nav button.active")].map((el) => el.dataset.view),
  }));
}

// The window sizes the views are looked at in; pages open at the first.
export const WINDOW_SIZES = [
  { width: 1280, height: 860 },
  { width: 960, height: 680 },
];

// Shows each of the five views in turn at each window size and runs `visit(view, size)` on it.
// The "bien" view is opened through the first card, so the workspace needs a property.
export async function visitViews(page, visit) {
  for (const size of WINDOW_SIZES) {
    await page.setViewportSize(size);
    for (const view of ["today", "bien", "loyer", "orvelle", "sync"]) {
      if (view === "bien") await page.click("article.card >> nth=0");
      else await page.click(`nav button[data-view="${view}"]`);
      assert.deepEqual(await shownView(page), { shown: [`view-${view}`], active: [view] });
      await visit(view, size);
    }
  }
}

// Keeps the whole page as `<name>-<width>x<height>-<view>.png` in the artifacts directory.
export async function keepScreenshot(page, name, view, size) {
  mkdirSync(artifactsDir, { recursive: true });
  const file = `${name}-${size.width}x${size.height}-${view}.png`;
  await page.screenshot({ path: path.join(artifactsDir, file), fullPage: true });
}

// Full records as the page sends them, so seeding goes through the same readers.
export function bienRecord(fields) {
  return {
    id: "",
    nom: "",
    type_bien: "appartement",
    adresse: "",
    ville: "",
    code_postal: "",
    surface: 0,
    prix_achat: 0,
    credit_mensualite: 0,
    notes: "",
    ...fields,
  };
}

export const locataireRecord = (fields) => ({
  id: "",
  bien_id: "",
  nom: "",
  email: "",
  loyer: 0,
  charges: 0,
  actif: true,
  ...fields,
});

export const paiementRecord = (fields) => ({
  id: "",
  bien_id: "",
  locataire_id: "",
  mois: 1,
  annee: 2026,
  montant: 0,
  statut: "paye",
  ...fields,
});

export const chargeRecord = (fields) => ({
  id: "",
  bien_id: "",
  categorie: "taxe_fonciere",
  libelle: "",
  montant: 0,
  ...fields,
});

// Seeds records through the bridge and returns the ids given to them, in order.
export async function seed(bridge, command, records) {
  const ids = [];
  for (const payload of records) {
    const view = await bridge.call(command, { payload });
    const list = { save_bien: "biens", save_locataire: "locataires", save_paiement: "paiements", save_charge: "charges" }[command];
    ids.push(view[list].at(-1).id);
  }
  return ids;
}
