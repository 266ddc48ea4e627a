// Texts from the workspace are drawn as text in every region, never as markup.
import { test } from "node:test";
import assert from "node:assert/strict";
import { act, bienRecord, chargeRecord, browserForFile, locataireRecord, optionsOf, paiementRecord, texts } from "./harness.mjs";

const chromium = browserForFile();

const MARKUP = "<img src=x onerror=alert(1)>";
const QUOTES = `"&'<>`;
const HOSTILE_ID = `"><img src=x onerror=alert(2)>`;

test("names, ids and chat texts with markup are shown as typed and open no dialog", async (t) => {
  const session = await chromium.workspace(t, {
    now: new Date("2026-05-15T10:00:00Z"),
    seed: async (bridge) => {
      // A property id may come from a pulled snapshot; here it is sent as is.
      await bridge.call("save_bien", {
        payload: bienRecord({ id: HOSTILE_ID, nom: MARKUP, type_bien: QUOTES, ville: MARKUP, code_postal: QUOTES }),
      });
      const first = await bridge.call("save_locataire", {
        payload: locataireRecord({ bien_id: HOSTILE_ID, nom: QUOTES, loyer: 2 }),
      });
      const second = await bridge.call("save_bien", { payload: bienRecord({ nom: QUOTES }) });
      const fixture = { tenantId: first.locataires[0].id, secondId: second.biens[1].id };
      await bridge.call("save_locataire", { payload: locataireRecord({ bien_id: fixture.secondId, nom: MARKUP }) });
      await bridge.call("save_paiement", {
        payload: paiementRecord({ id: HOSTILE_ID, bien_id: HOSTILE_ID, locataire_id: fixture.tenantId, mois: 4, montant: 1 }),
      });
      await bridge.call("save_charge", { payload: chargeRecord({ bien_id: HOSTILE_ID, categorie: MARKUP, montant: 12 }) });
      return fixture;
    },
  });
  const { page, dialogs, errors } = session;

  // The chat is written through the page, by the user.
  await page.click(`nav button[data-view="orvelle"]`);
  await page.fill("#chat-text", MARKUP + " " + QUOTES);
  await page.click("#form-chat button");
  await page.waitForSelector("#chat .bubble.orvelle");

  assert.deepEqual(
    await page.$$eval("article.card", (cards) =>
      cards.map((card) => [
        card.dataset.id,
        ...[...card.children].map((child) => child.textContent),
      ]),
    ),
    [
      [HOSTILE_ID, QUOTES, MARKUP, `${MARKUP} ${QUOTES}`, `1 € cash-flow · ${QUOTES}`],
      [session.fixture.secondId, "appartement", QUOTES, " ", `0 € cash-flow · ${MARKUP}`],
    ],
  );
  assert.deepEqual(await optionsOf(page, "#pay-bien"), [
    [HOSTILE_ID, MARKUP],
    [session.fixture.secondId, QUOTES],
  ]);
  assert.deepEqual(await optionsOf(page, "#pay-loc"), [[session.fixture.tenantId, QUOTES]]);
  assert.deepEqual(await texts(page, "#today-alerts .alert"), [
    `Loyer 05/2026 — pas encore encaissé pour ${QUOTES}, ${MARKUP}`,
  ]);
  assert.deepEqual(await texts(page, "#pay-list .pay-row span"), [`04/2026 · ${MARKUP} · ${QUOTES} · 1 €`]);
  assert.deepEqual(await page.$$eval("#pay-list button", (els) => els.map((el) => el.dataset.quit)), [HOSTILE_ID]);
  assert.deepEqual(await texts(page, "#ch-list p"), [`${MARKUP} · ${MARKUP} · 12 € / an`]);
  assert.deepEqual(await texts(page, "#chat .bubble.user"), [`${MARKUP} ${QUOTES}`]);

  assert.equal(await page.$$eval("img", (els) => els.length), 0);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(errors, []);

  // The escaped id still finds its property when the card is opened.
  await page.click(`nav button[data-view="today"]`);
  await page.click("article.card >> nth=0");
  assert.deepEqual(
    [await page.inputValue("#bien-id"), await page.inputValue("#bien-nom"), await page.inputValue("#loc-nom")],
    [HOSTILE_ID, MARKUP, QUOTES],
  );
  // The receipt button hands the id back unchanged; the file name keeps only safe characters.
  await page.click(`nav button[data-view="loyer"]`);
  assert.equal(
    await act(page, () => page.click("#pay-list button[data-quit]")),
    `Quittance écrite : ${session.bridge.dataDir}/exports/quittance-2026-04-___img_s.txt`,
  );
});
