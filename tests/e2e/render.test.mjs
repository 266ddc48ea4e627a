// What the page draws from a workspace view: figures, alerts, payment and charge lines.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  bienRecord,
  chargeRecord,
  browserForFile,
  locataireRecord,
  paiementRecord,
  seed,
  texts,
} from "./harness.mjs";

const chromium = browserForFile();

const seeded = (t, seedWith, options) => chromium.workspace(t, { ...options, seed: seedWith });

const NNBSP = "\u202f";

describe("cash-flow figures", () => {
  test("cards round half up in the French format and take their colour from the unrounded value", async (t) => {
    // A property with a charge of 0 and nothing else comes as -0.0 from the native side.
    const rows = [
      { nom: "moins 0,4", credit: 0.4, loyer: 0, text: "-0 €", tone: "bad" },
      { nom: "zéro", credit: 0, loyer: 0, text: "0 €", tone: "ok" },
      { nom: "moins zéro", credit: 0, loyer: 0, charge: 0, text: "0 €", tone: "ok" },
      { nom: "moitié", credit: 612.5, loyer: 0, text: "-612 €", tone: "bad" },
      { nom: "moitié positive", credit: 0, loyer: 2.5, text: "3 €", tone: "ok" },
      { nom: "grand", credit: 0, loyer: 1234567.6, text: `1${NNBSP}234${NNBSP}568 €`, tone: "ok" },
    ];
    const { page } = await seeded(t, async (bridge) => {
      const ids = await seed(
        bridge,
        "save_bien",
        rows.map((row) => bienRecord({ nom: row.nom, credit_mensualite: row.credit })),
      );
      const withIds = rows.map((row, i) => [row, ids[i]]);
      const tenants = withIds
        .filter(([row]) => row.loyer !== 0)
        .map(([row, id]) => locataireRecord({ bien_id: id, nom: "L " + row.nom, loyer: row.loyer }));
      await seed(bridge, "save_locataire", tenants);
      const charges = withIds
        .filter(([row]) => row.charge !== undefined)
        .map(([row, id]) => chargeRecord({ bien_id: id, montant: row.charge }));
      await seed(bridge, "save_charge", charges);
    });

    const drawn = await page.$$eval("article.card", (cards) =>
      cards.map((card) => {
        const strong = card.querySelector("strong");
        return [card.querySelector("h3").textContent, strong.textContent, strong.className];
      }),
    );
    assert.deepEqual(
      drawn,
      rows.map((row) => [row.nom, row.text, row.tone]),
    );
    // -0.4 + 0 - 0 - 612.5 + 2.5 + 1234567.6
    assert.equal(await page.textContent("#cf-total"), `1${NNBSP}233${NNBSP}957 € / mois`);
    assert.equal(await page.textContent("#cf-note"), "6 bien(s) · 4 vacant(s) · local");
  });

  test("an empty portfolio shows the empty text and a total of 0", async (t) => {
    const { page } = await seeded(t, async () => {});
    // The native total of no property is -0.0.
    assert.equal(await page.textContent("#cf-total"), "0 € / mois");
    assert.equal(await page.textContent("#cf-note"), "0 bien(s) · 0 vacant(s) · local");
    assert.deepEqual(await texts(page, "#today-alerts .alert"), [
      "Aujourd'hui — rien de bloquant. Orvelle peut relire le cash-flow.",
    ]);
    assert.deepEqual(await texts(page, "#today-alerts .alert strong"), ["Aujourd'hui"]);
  });

  // The rail's rounded zero takes its sign from the unrounded total, as the cards do.
  const totals = [
    { name: "minus 0.4", credit: 0.4, charge: 0, total: "-0 € / mois" },
    { name: "minus 0.5", credit: 0, charge: 6, total: "-0 € / mois" },
  ];
  for (const row of totals) {
    test(`a total of ${row.name} reads ${row.total}`, async (t) => {
      const { page } = await seeded(t, async (bridge) => {
        const [id] = await seed(bridge, "save_bien", [bienRecord({ nom: "A", credit_mensualite: row.credit })]);
        await seed(bridge, "save_charge", [chargeRecord({ bien_id: id, montant: row.charge })]);
      });
      assert.equal(await page.textContent("#cf-total"), row.total);
    });
  }
});

describe("alerts", () => {
  test("vacancies come first, then every tenant without a payment this local month", async (t) => {
    const { page } = await seeded(
      t,
      async (bridge) => {
        const [a, b, c] = await seed(bridge, "save_bien", [
          bienRecord({ nom: "A" }),
          bienRecord({ nom: "B" }),
          bienRecord({ nom: "C" }),
        ]);
        const [lea, , paul] = await seed(bridge, "save_locataire", [
          locataireRecord({ bien_id: a, nom: "Léa" }),
          // An active tenant named "Vacant" makes the page count the property as vacant.
          locataireRecord({ bien_id: b, nom: "Vacant" }),
          locataireRecord({ bien_id: a, nom: "Paul" }),
        ]);
        await seed(bridge, "save_paiement", [
          paiementRecord({ bien_id: a, locataire_id: lea, mois: 5, annee: 2026 }),
          // Another year and another property do not count; the tenant alone does.
          paiementRecord({ bien_id: c, locataire_id: paul, mois: 5, annee: 2025 }),
        ]);
        return { c };
      },
      { now: new Date("2026-05-15T10:00:00Z") },
    );
    assert.deepEqual(await texts(page, "#today-alerts .alert"), [
      "Vacants — B, C",
      "Loyer 05/2026 — pas encore encaissé pour Vacant, Paul",
    ]);
    assert.deepEqual(await texts(page, "#today-alerts .alert strong"), ["Vacants", "Loyer 05/2026"]);
  });

  // The page reads the month on the local clock, whatever the UTC date.
  const turns = [
    { name: "east of UTC, already May", timezoneId: "Europe/Paris", now: "2026-04-30T22:30:00Z", month: "5", alert: "05/2026" },
    { name: "west of UTC, still April", timezoneId: "America/New_York", now: "2026-05-01T02:00:00Z", month: "4", alert: "04/2026" },
    { name: "new year in Tokyo", timezoneId: "Asia/Tokyo", now: "2026-12-31T20:00:00Z", month: "1", alert: "01/2027" },
  ];
  for (const turn of turns) {
    test(`the month follows the local clock: ${turn.name}`, async (t) => {
      const { page } = await seeded(
        t,
        async (bridge) => {
          const [a] = await seed(bridge, "save_bien", [bienRecord({ nom: "A" })]);
          await seed(bridge, "save_locataire", [locataireRecord({ bien_id: a, nom: "Léa" })]);
        },
        { timezoneId: turn.timezoneId, now: new Date(turn.now) },
      );
      assert.deepEqual(
        [await page.inputValue("#pay-mois"), await page.inputValue("#pay-annee")],
        [turn.month, turn.alert.slice(3)],
      );
      assert.deepEqual(await texts(page, "#today-alerts .alert"), [`Loyer ${turn.alert} — pas encore encaissé pour Léa`]);
    });
  }
});

describe("rent and charge lines", () => {
  test("the payment list shows the last 20 payments, newest first, with their names", async (t) => {
    const { page, fixture } = await seeded(t, async (bridge) => {
      const [a] = await seed(bridge, "save_bien", [bienRecord({ nom: "A" })]);
      const [lea] = await seed(bridge, "save_locataire", [locataireRecord({ bien_id: a, nom: "Léa" })]);
      const payments = [];
      for (let n = 1; n <= 21; n += 1) {
        payments.push(paiementRecord({ bien_id: a, locataire_id: lea, mois: (n % 12) + 1, annee: 2025, montant: n }));
      }
      // Unknown property and tenant: "bien" and nothing.
      payments.push(paiementRecord({ bien_id: "ailleurs", locataire_id: "personne", mois: 3, annee: 2026, montant: 850.25 }));
      return { ids: await seed(bridge, "save_paiement", payments) };
    });
    const lines = await texts(page, "#pay-list .pay-row span");
    const expected = ["03/2026 · bien ·  · 850.25 €"];
    for (let n = 21; n >= 3; n -= 1) {
      expected.push(`${String((n % 12) + 1).padStart(2, "0")}/2025 · A · Léa · ${n} €`);
    }
    assert.deepEqual(lines, expected);
    assert.deepEqual(
      await page.$$eval("#pay-list button", (buttons) => buttons.map((b) => [b.textContent, b.className, b.dataset.quit])),
      fixture.ids
        .slice(2)
        .reverse()
        .map((id) => ["Quittance", "ghost", id]),
    );
  });

  test("charge lines name the property, the category code and the yearly amount", async (t) => {
    const { page } = await seeded(t, async (bridge) => {
      const [a] = await seed(bridge, "save_bien", [bienRecord({ nom: "A" })]);
      await seed(bridge, "save_charge", [
        chargeRecord({ bien_id: a, categorie: "taxe_fonciere", libelle: "TF 2026", montant: 1200 }),
        chargeRecord({ bien_id: "ailleurs", categorie: "assurance_pno", libelle: "PNO", montant: 10.5 }),
      ]);
    });
    assert.deepEqual(await texts(page, "#ch-list p"), [
      "A · taxe_fonciere · 1200 € / an",
      "bien · assurance_pno · 10.5 € / an",
    ]);
  });
});
