// The page opened without the shell's API, and the five views kept as screenshots.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  act,
  bienRecord,
  chargeRecord,
  browserForFile,
  keepScreenshot,
  locataireRecord,
  paiementRecord,
  shownView,
  startBridge,
  statusOf,
  visitViews,
} from "./harness.mjs";

const chromium = browserForFile();

const MISSING_BRIDGE =
  "Ouvrez cette interface dans l'application Lumerand Desktop : un navigateur seul ne peut pas lire vos données.";

test("without the bridge script the page asks to be opened in the application and calls nothing", async (t) => {
  const bridge = await startBridge();
  t.after(() => bridge.stop());
  const session = await chromium.page(bridge, { api: false });
  t.after(() => session.close());
  const { page } = session;
  await page.waitForLoadState("load");

  assert.equal(await statusOf(page), MISSING_BRIDGE);
  assert.deepEqual(session.commands, []);
  assert.deepEqual(session.errors, []);
  // Everything else stays as the page was written.
  assert.deepEqual(await shownView(page), { shown: ["view-today"], active: ["today"] });
  assert.deepEqual(
    await page.evaluate(() =>
      ["cf-total", "cf-note", "today-alerts", "bien-list", "pay-list", "ch-list", "chat", "sync-meta"].map(
        (id) => document.getElementById(id).innerHTML,
      ),
    ),
    ["—", "Local, hors VPS.", "", "", "", "", "", ""],
  );
  assert.equal(await page.inputValue("#sync-url"), "https://www.lumerand.fr");
  // The buttons still show their views; a form sends nothing and says why.
  await page.click(`nav button[data-view="sync"]`);
  assert.deepEqual(await shownView(page), { shown: ["view-sync"], active: ["sync"] });
  assert.equal(await act(page, () => page.click("#form-sync button[type=submit]")), MISSING_BRIDGE);
  assert.deepEqual(session.commands, []);
});

test("a screenshot of each view at each window size", async (t) => {
  const session = await chromium.workspace(t, {
    now: new Date("2026-05-15T10:00:00Z"),
    seed: async (bridge) => {
      const view = await bridge.call("save_bien", {
        payload: bienRecord({ nom: "T2 Montpellier", ville: "Montpellier", code_postal: "34000", credit_mensualite: 610 }),
      });
      const id = view.biens[0].id;
      await bridge.call("save_bien", {
        payload: bienRecord({ nom: "Studio Nîmes", type_bien: "studio", ville: "Nîmes", code_postal: "30000", credit_mensualite: 320 }),
      });
      const withTenant = await bridge.call("save_locataire", {
        payload: locataireRecord({ bien_id: id, nom: "Camille Martin", loyer: 780, charges: 40 }),
      });
      const tenant = withTenant.locataires[0].id;
      for (const mois of [3, 4]) {
        await bridge.call("save_paiement", {
          payload: paiementRecord({ bien_id: id, locataire_id: tenant, mois, annee: 2026, montant: 820 }),
        });
      }
      await bridge.call("save_charge", { payload: chargeRecord({ bien_id: id, libelle: "TF 2026", montant: 1140 }) });
      await bridge.call("ask_orvelle", { message: "Lis mon portefeuille et dis-moi la prochaine action." });
    },
  });
  const { page } = session;
  await visitViews(page, (view, size) => keepScreenshot(page, "view", view, size));
});
