// The Sync and Orvelle views: settings, site buttons, the pull confirmation, the chat and
// the silent ping at start-up, with no site listening and against a site on 127.0.0.1.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  act,
  bienRecord,
  closedPort,
  commandsReach,
  browserForFile,
  siteForFile,
  statusOf,
} from "./harness.mjs";

const chromium = browserForFile();
const site = siteForFile();

const workspace = chromium.workspace;

const statusLog = (page) => page.evaluate(() => window.__statusLog);

const bubbles = (page) => page.$$eval("#chat .bubble", (els) => els.map((el) => [el.className, el.textContent]));

async function saveSync(page, url, token) {
  await page.click(`nav button[data-view="sync"]`);
  await page.fill("#sync-url", url);
  await page.fill("#sync-token", token);
  return act(page, () => page.click("#form-sync button[type=submit]"));
}

const PULL_QUESTION = "Écraser le portefeuille local avec la sauvegarde du site ?";
const STAMP = "\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2} UTC";

describe("sync settings", () => {
  test("an empty stored URL shows the default origin; saving trims the URL and keeps the token field", async (t) => {
    const { page, bridge } = await workspace(t);
    assert.equal(await page.inputValue("#sync-url"), "https://www.lumerand.fr");
    assert.equal(await page.textContent("#sync-meta"), "Pas de token. ");

    assert.equal(await saveSync(page, "   ", ""), "Sync enregistrée.");
    assert.equal(bridge.state().sync.base_url, "");
    assert.equal(await page.inputValue("#sync-url"), "https://www.lumerand.fr");

    assert.equal(await saveSync(page, "  https://exemple.test/  ", "jeton-1"), "Sync enregistrée.");
    assert.equal(bridge.state().sync.base_url, "https://exemple.test/");
    assert.equal(await page.inputValue("#sync-url"), "https://exemple.test/");
    assert.equal(await page.inputValue("#sync-token"), "jeton-1");
    assert.equal(await page.textContent("#sync-meta"), "Token présent. ");
  });
});

describe("with no site listening", () => {
  async function offline(t) {
    const session = await workspace(t);
    const base = `http://127.0.0.1:${await closedPort()}`;
    await saveSync(session.page, base, "jeton");
    session.refused = (route) => `Réseau: error sending request for url (${base}/api/desktop/immo/${route})`;
    return session;
  }

  test("ping and push show the native error and do not reload", async (t) => {
    const { page, bridge, commands, refused } = await offline(t);
    const sent = commands.length;
    assert.equal(await act(page, () => page.click("#btn-ping")), refused("ping"));
    assert.equal(await act(page, () => page.click("#btn-push")), refused("snapshot"));
    assert.deepEqual(commands.slice(sent), ["ping_site", "push_snapshot"]);
    assert.equal(bridge.state().sync.last_error, refused("snapshot"));
    // The note shows the stored error only from the next render on.
    assert.equal(await page.textContent("#sync-meta"), "Token présent. ");
    await saveSync(page, "", "");
    assert.equal(await page.textContent("#sync-meta"), "Token présent. " + refused("snapshot"));
  });

  test("the pull asks first: dismissed it sends nothing, accepted it shows the error", async (t) => {
    const session = await offline(t);
    const { page, commands, dialogs, refused } = session;
    const sent = commands.length;
    await page.click("#btn-pull");
    assert.deepEqual(dialogs, [{ type: "confirm", message: PULL_QUESTION }]);
    // Any command sent by the dismissed pull would come before this ping.
    await act(page, () => page.click("#btn-ping"));
    assert.deepEqual(commands.slice(sent), ["ping_site"]);

    session.confirm = true;
    assert.equal(await act(page, () => page.click("#btn-pull")), refused("snapshot"));
    assert.deepEqual(commands.slice(sent), ["ping_site", "pull_snapshot"]);
    assert.equal(dialogs.length, 2);
  });

  test("the start-up ping fails silently and the page stays ready", async (t) => {
    const port = await closedPort();
    const session = await workspace(t, {
      seed: (b) => b.call("save_sync", { baseUrl: `http://127.0.0.1:${port}`, token: "jeton" }),
    });
    const { page, bridge, commands } = session;
    await commandsReach(session, 2);
    // The bridge answers one call at a time, so this one returns after the page's ping.
    await bridge.call("load_workspace");
    assert.deepEqual(commands, ["load_workspace", "ping_site"]);
    assert.match(await statusOf(page), /^Prêt · données dans /);
    assert.equal(
      bridge.state().sync.last_error,
      `Réseau: error sending request for url (http://127.0.0.1:${port}/api/desktop/immo/ping)`,
    );
  });

  test("Orvelle answers with the local brief; the reply goes to the conversation, the next action to the status", async (t) => {
    const { page, calls, commands } = await workspace(t);
    await page.click(`nav button[data-view="orvelle"]`);
    await page.fill("#chat-text", "   ");
    await page.click("#form-chat button");
    await page.fill("#chat-text", "  Combien ?  ");
    await act(page, () => page.click("#form-chat button"), /^Orvelle a répondu/);

    assert.equal(await statusOf(page), "Orvelle a répondu · ajouter_premier_bien");
    assert.deepEqual(calls.slice(1), [{ command: "ask_orvelle", args: { message: "Combien ?" } }]);
    assert.deepEqual((await statusLog(page)).slice(-2), ["Orvelle lit…", "Orvelle a répondu · ajouter_premier_bien"]);
    assert.equal(await page.inputValue("#chat-text"), "");
    assert.deepEqual(await bubbles(page), [
      ["bubble user", "Combien ?"],
      [
        "bubble orvelle",
        "Je lis le poste : 0 bien(s), cash-flow -0 €/mois. Vacants : aucun. Loyers du mois non saisis : aucun. " +
          "Je n'ai pas de carte Hoguet. Le crédit, c'est Delvaine (ORIAS 13579086).",
      ],
    ]);
    assert.equal(await page.textContent("#sync-meta"), "Pas de token. Token desktop manquant. Collez-le dans Sync.");

    // A preset button puts its question in the input and sends it at once.
    await act(page, () => page.click('.chips button:has-text("Identité")'), /^Orvelle a répondu/);
    assert.deepEqual(commands.slice(1), ["ask_orvelle", "ask_orvelle"]);
    assert.deepEqual((await bubbles(page)).slice(2).map(([, text]) => text.slice(0, 24)), [
      "As-tu une carte Hoguet ?",
      "Je lis le poste : 0 bien",
    ]);
  });
});

describe("with the site", () => {
  test("ping, push, pull and the chat go to the site and report their outcome", async (t) => {
    const session = await workspace(t, {
      seed: (b) => b.call("save_bien", { payload: bienRecord({ nom: "Local" }) }),
    });
    const { page, bridge, commands } = session;
    await saveSync(page, site.origin + "/", "  jeton-site  ");
    const sent = commands.length;

    await act(page, () => page.click("#btn-ping"), /^Prêt/);
    assert.deepEqual((await statusLog(page)).slice(-2), [
      "Site OK · site-contract-7",
      "Prêt · données dans " + bridge.dataDir,
    ]);
    assert.match(await page.textContent("#sync-meta"), new RegExp(`^Token présent\\. Ping ${STAMP}\\. $`));

    await act(page, () => page.click("#btn-push"), /^Prêt/);
    assert.deepEqual((await statusLog(page)).slice(-2), [
      "Portefeuille poussé vers le site.",
      "Prêt · données dans " + bridge.dataDir,
    ]);
    assert.match(await page.textContent("#sync-meta"), new RegExp(`^Token présent\\. Ping ${STAMP}\\. Sync ${STAMP}\\. $`));

    session.confirm = true;
    assert.equal(await act(page, () => page.click("#btn-pull")), "Sauvegarde site tirée.");
    assert.deepEqual(
      await page.$$eval("article.card", (cards) => cards.map((card) => card.textContent)),
      ["maisonMaison du siteSète 34200400 € cash-flow · Inès Garnier"],
    );

    await page.click(`nav button[data-view="orvelle"]`);
    await page.fill("#chat-text", "Bonjour");
    await act(page, () => page.click("#form-chat button"), /^Orvelle a répondu/);
    assert.equal(await statusOf(page), "Orvelle a répondu · encaisser_loyers_du_mois");
    assert.deepEqual(await bubbles(page), [
      ["bubble user", "Bonjour"],
      ["bubble orvelle", "Réponse du site : tout va bien."],
    ]);

    assert.deepEqual(commands.slice(sent), [
      "ping_site",
      "load_workspace",
      "push_snapshot",
      "load_workspace",
      "pull_snapshot",
      "ask_orvelle",
    ]);
    const received = (await site.requests()).map((r) => [r.method, r.path, r.authorization, r.token]);
    assert.deepEqual(received, [
      ["GET", "/api/desktop/immo/ping", "Bearer jeton-site", "jeton-site"],
      ["POST", "/api/desktop/immo/snapshot", "Bearer jeton-site", "jeton-site"],
      ["GET", "/api/desktop/immo/snapshot", "Bearer jeton-site", "jeton-site"],
      ["POST", "/api/desktop/immo/orvelle/chat", "Bearer jeton-site", "jeton-site"],
    ]);

    const [, push, , chat] = await site.requests();
    assert.deepEqual(push.body, {
      biens: [bienRecord({ id: session.fixture.biens[0].id, nom: "Local" })],
      charges: [],
      locataires: [],
      paiements: [],
    });
    assert.deepEqual([chat.body.message, chat.body.session_id, chat.body.context], [
      "Bonjour",
      "desktop-immo",
      { title: "Lumerand Desktop", url: "/desktop" },
    ]);

    // Opened again with a token stored, the page pings the site and reloads.
    const again = await chromium.page(bridge);
    t.after(() => again.close());
    await commandsReach(again, 3);
    await bridge.call("load_workspace");
    assert.deepEqual(again.commands, ["load_workspace", "ping_site", "load_workspace"]);
    assert.equal(await statusOf(again.page), "Prêt · données dans " + bridge.dataDir);
  });
});
