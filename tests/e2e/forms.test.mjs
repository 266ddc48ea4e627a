// The forms of the property, tenant, rent and charge views against the real commands.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import {
  act,
  bienRecord,
  browserForFile,
  locataireRecord,
  optionsOf,
  seed,
  shownView,
  statusOf,
  texts,
} from "./harness.mjs";

const chromium = browserForFile();

const workspace = chromium.workspace;

const MAY_15 = new Date("2026-05-15T10:00:00Z");

describe("property form", () => {
  test("a new property is saved, drawn as a card and offered in both selects", async (t) => {
    const { page, bridge } = await workspace(t);
    await page.click("#btn-new-bien");
    assert.deepEqual(await shownView(page), { shown: ["view-bien"], active: ["bien"] });
    await page.fill("#bien-nom", "T2 Montpellier");
    await page.selectOption("#bien-type", "maison");
    await page.fill("#bien-ville", "Montpellier");
    await page.fill("#bien-cp", "34000");
    await page.fill("#bien-adresse", "3 rue de la Loge");
    await page.fill("#bien-surface", "45.5");
    await page.fill("#bien-prix", "182000");
    await page.fill("#bien-credit", "612.5");
    await page.fill("#bien-notes", "Bail mobilité");

    assert.equal(await act(page, () => page.click("#form-bien button[type=submit]")), "Bien enregistré en local.");

    const [stored] = bridge.state().biens;
    assert.deepEqual(bridge.state().biens, [
      {
        id: stored.id,
        nom: "T2 Montpellier",
        type_bien: "maison",
        adresse: "3 rue de la Loge",
        ville: "Montpellier",
        code_postal: "34000",
        surface: 45.5,
        prix_achat: 182000,
        credit_mensualite: 612.5,
        notes: "Bail mobilité",
      },
    ]);
    assert.match(stored.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    assert.deepEqual(await shownView(page), { shown: ["view-today"], active: ["today"] });
    // -612.5 rounds half up, to -612.
    assert.equal(
      await page.innerHTML("#bien-list"),
      `<article class="card" data-id="${stored.id}"><div class="eyebrow">maison</div><h3>T2 Montpellier</h3>` +
        `<p>Montpellier 34000</p><p><strong class="bad">-612 €</strong> cash-flow · Vacant</p></article>`,
    );
    assert.equal(await page.textContent("#cf-total"), "-612 € / mois");
    assert.equal(await page.textContent("#cf-note"), "1 bien(s) · 1 vacant(s) · local");
    assert.deepEqual(await optionsOf(page, "#pay-bien"), [[stored.id, "T2 Montpellier"]]);
    assert.deepEqual(await optionsOf(page, "#ch-bien"), [[stored.id, "T2 Montpellier"]]);
    // The form keeps its fields, and its hidden id stays empty.
    assert.equal(await page.inputValue("#bien-nom"), "T2 Montpellier");
    assert.equal(await page.inputValue("#bien-id"), "");
  });

  test("a name of spaces is refused natively and nothing else changes", async (t) => {
    const { page, bridge, commands } = await workspace(t, {
      seed: (b) => b.call("save_bien", { payload: bienRecord({ nom: "Studio Nîmes" }) }),
    });
    const stateBefore = bridge.stateText();
    const cardsBefore = await page.innerHTML("#bien-list");
    await page.click("#btn-new-bien");
    await page.fill("#bien-nom", "   ");
    await page.fill("#bien-ville", "Arles");

    assert.equal(await act(page, () => page.click("#form-bien button[type=submit]")), "Nom du bien requis");

    assert.deepEqual(commands, ["load_workspace", "save_bien"]);
    assert.equal(bridge.stateText(), stateBefore);
    assert.equal(await page.innerHTML("#bien-list"), cardsBefore);
    assert.deepEqual(await shownView(page), { shown: ["view-bien"], active: ["bien"] });
    assert.equal(await page.inputValue("#bien-nom"), "   ");
    assert.equal(await page.inputValue("#bien-ville"), "Arles");
  });

  test("an empty name is stopped by the form itself", async (t) => {
    const { page, commands } = await workspace(t);
    await page.click("#btn-new-bien");
    await page.click("#form-bien button[type=submit]");
    assert.equal(await page.$eval("#bien-nom", (el) => el.validity.valueMissing), true);
    // A property saved afterwards is the first command after the load.
    await page.fill("#bien-nom", "Loft");
    await act(page, () => page.click("#form-bien button[type=submit]"));
    assert.deepEqual(commands, ["load_workspace", "save_bien"]);
  });

  test("opening a card fills both forms; saving again replaces the property in place", async (t) => {
    let ids;
    const { page, bridge } = await workspace(t, {
      seed: async (b) => {
        ids = await seed(b, "save_bien", [
          bienRecord({ nom: "A", type_bien: "", ville: "Lyon", surface: 30, prix_achat: 0, notes: "n" }),
          bienRecord({ nom: "B" }),
        ]);
        await seed(b, "save_locataire", [
          locataireRecord({ bien_id: ids[0], nom: "Léa Roux", email: "lea@example.org", loyer: 700, charges: 0 }),
          locataireRecord({ bien_id: ids[0], nom: "Second", loyer: 1 }),
        ]);
      },
    });
    await page.click(`article.card[data-id="${ids[0]}"]`);
    assert.deepEqual(await shownView(page), { shown: ["view-bien"], active: ["bien"] });
    const form = await page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll("#form-bien [id]:not(button), #form-loc [id]:not(button)")].map((el) => [el.id, el.value]),
      ),
    );
    const tenantId = bridge.state().locataires[0].id;
    assert.deepEqual(form, {
      "bien-id": ids[0],
      "bien-nom": "A",
      "bien-type": "appartement",
      "bien-ville": "Lyon",
      "bien-cp": "",
      "bien-adresse": "",
      "bien-surface": "30",
      "bien-prix": "",
      "bien-credit": "",
      "bien-notes": "n",
      "loc-id": tenantId,
      "loc-nom": "Léa Roux",
      "loc-email": "lea@example.org",
      "loc-loyer": "700",
      "loc-charges": "",
    });

    await page.fill("#bien-nom", "A bis");
    await act(page, () => page.click("#form-bien button[type=submit]"));
    assert.deepEqual(
      bridge.state().biens.map((b) => [b.id, b.nom, b.type_bien]),
      [
        [ids[0], "A bis", "appartement"],
        [ids[1], "B", "appartement"],
      ],
    );
  });

  test("Supprimer deletes at once without a question and leaves the status line", async (t) => {
    let id;
    const { page, bridge, dialogs, commands } = await workspace(t, {
      seed: async (b) => {
        [id] = await seed(b, "save_bien", [bienRecord({ nom: "À vendre" })]);
      },
    });
    // With no property open the button does nothing.
    await page.click("#btn-new-bien");
    await page.click("#btn-del-bien");
    await page.click(`nav button[data-view="today"]`);
    await page.click(`article.card[data-id="${id}"]`);
    const statusBefore = await statusOf(page);
    await page.click("#btn-del-bien");
    await page.waitForSelector("#bien-list p.muted");

    assert.equal(
      await page.innerHTML("#bien-list"),
      '<p class="muted">Aucun bien. Ajoutez le premier — ça reste sur cette machine.</p>',
    );
    assert.deepEqual(commands, ["load_workspace", "delete_bien"]);
    assert.deepEqual(dialogs, []);
    assert.equal(await statusOf(page), statusBefore);
    assert.deepEqual(await shownView(page), { shown: ["view-today"], active: ["today"] });
    assert.deepEqual(bridge.state().biens, []);
    // The form keeps the deleted id, so saving again stores the property anew under it.
    assert.equal(await page.inputValue("#bien-id"), id);
    await page.click(`nav button[data-view="bien"]`);
    await act(page, () => page.click("#form-bien button[type=submit]"));
    assert.deepEqual(
      bridge.state().biens.map((b) => [b.id, b.nom]),
      [[id, "À vendre"]],
    );
  });
});

describe("tenant form", () => {
  test("a tenant waits for its property, then is saved, shown and replaced on the next save", async (t) => {
    const { page, bridge, commands } = await workspace(t);
    await page.click("#btn-new-bien");
    await page.fill("#bien-nom", "T3 Sète");
    await act(page, () => page.click("#form-bien button[type=submit]"));
    await page.click(`nav button[data-view="bien"]`);
    await page.fill("#loc-nom", "Camille Martin");
    assert.equal(await act(page, () => page.click("#form-loc button[type=submit]")), "Enregistrez d'abord le bien.");
    assert.deepEqual(commands, ["load_workspace", "save_bien"]);

    await page.click(`nav button[data-view="today"]`);
    await page.click("article.card");
    await page.fill("#loc-nom", "Camille Martin");
    await page.fill("#loc-email", "camille@example.org");
    await page.fill("#loc-loyer", "700");
    await page.fill("#loc-charges", "45.5");
    assert.equal(await act(page, () => page.click("#form-loc button[type=submit]")), "Locataire enregistré.");

    const [bien] = bridge.state().biens;
    const [tenant] = bridge.state().locataires;
    assert.deepEqual(bridge.state().locataires, [
      {
        id: tenant.id,
        bien_id: bien.id,
        nom: "Camille Martin",
        email: "camille@example.org",
        loyer: 700,
        charges: 45.5,
        actif: true,
      },
    ]);
    assert.deepEqual(await texts(page, "article.card p"), [" ", "746 € cash-flow · Camille Martin"]);
    assert.deepEqual(await optionsOf(page, "#pay-loc"), [[tenant.id, "Camille Martin"]]);
    assert.equal(await page.inputValue("#pay-montant"), "745.5");
    // The tenant form stays on this view and still holds no id: a second save would add one,
    // so the card is opened again first, which loads the tenant's id.
    await page.click(`nav button[data-view="today"]`);
    await page.click("article.card");
    await page.fill("#loc-loyer", "720");
    await act(page, () => page.click("#form-loc button[type=submit]"));
    assert.deepEqual(
      bridge.state().locataires.map((l) => [l.id, l.loyer]),
      [[tenant.id, 720]],
    );
  });

  test("a blank tenant name is refused natively", async (t) => {
    const { page, bridge } = await workspace(t, {
      seed: (b) => b.call("save_bien", { payload: bienRecord({ nom: "B" }) }),
    });
    await page.click("article.card");
    await page.fill("#loc-nom", " \t ");
    assert.equal(await act(page, () => page.click("#form-loc button[type=submit]")), "Bien et nom locataire requis");
    assert.deepEqual(bridge.state().locataires, []);
    assert.equal(await page.inputValue("#loc-nom"), " \t ");
  });

  test("Nouveau bien empties both forms, hidden ids included", async (t) => {
    let id;
    const { page } = await workspace(t, {
      seed: async (b) => {
        [id] = await seed(b, "save_bien", [bienRecord({ nom: "B", type_bien: "studio", surface: 20 })]);
        await b.call("save_locataire", { payload: locataireRecord({ bien_id: id, nom: "T" }) });
      },
    });
    await page.click("article.card");
    await page.click(`nav button[data-view="today"]`);
    await page.click("#btn-new-bien");
    const values = await page.$$eval("#form-bien [id]:not(button), #form-loc [id]", (els) => els.map((el) => el.value));
    assert.deepEqual(values, ["", "", "appartement", "", "", "", "", "", "", "", "", "", "", "", ""]);
  });
});

describe("rent and charge forms", () => {
  async function rented(t) {
    let ids;
    const session = await workspace(t, {
      now: MAY_15,
      seed: async (b) => {
        ids = await seed(b, "save_bien", [bienRecord({ nom: "T2", credit_mensualite: 400 }), bienRecord({ nom: "Vide" })]);
        ids.push(...(await seed(b, "save_locataire", [locataireRecord({ bien_id: ids[0], nom: "Léa", loyer: 600, charges: 12.5 })])));
      },
    });
    return Object.assign(session, { ids });
  }

  test("the payment form proposes the tenant's rent, records it and lists it with its receipt", async (t) => {
    const { page, bridge, ids } = await rented(t);
    assert.deepEqual(
      await page.evaluate(() => ["pay-bien", "pay-loc", "pay-mois", "pay-annee", "pay-montant"].map((id) => document.getElementById(id).value)),
      [ids[0], ids[2], "5", "2026", "612.5"],
    );
    assert.deepEqual(await texts(page, "#today-alerts .alert"), ["Vacants — Vide", "Loyer 05/2026 — pas encore encaissé pour Léa"]);

    await page.click(`nav button[data-view="loyer"]`);
    assert.equal(await act(page, () => page.click("#form-pay button[type=submit]")), "Paiement enregistré en local.");
    const [paiement] = bridge.state().paiements;
    assert.deepEqual(bridge.state().paiements, [
      { id: paiement.id, bien_id: ids[0], locataire_id: ids[2], mois: 5, annee: 2026, montant: 612.5, statut: "paye" },
    ]);
    assert.equal(
      await page.innerHTML("#pay-list"),
      `<div class="pay-row"><span>05/2026 · T2 · Léa · 612.5 €</span>` +
        `<button type="button" class="ghost" data-quit="${paiement.id}">Quittance</button></div>`,
    );
    assert.deepEqual(await texts(page, "#today-alerts .alert"), ["Vacants — Vide"]);

    const receipt = path.join(bridge.dataDir, "exports", `quittance-2026-05-${paiement.id.slice(0, 8)}.txt`);
    assert.equal(await act(page, () => page.click("#pay-list button[data-quit]")), "Quittance écrite : " + receipt);
    assert.equal(
      readFileSync(receipt, "utf8"),
      "QUITTANCE DE LOYER\n\nBien : T2\nLocataire : Léa\nPériode : 05/2026\nMontant : 612.50 EUR\nStatut : paye\n\n" +
        "Document pédagogique Lumerand Desktop.\nN'est pas un acte d'huissier. Orvelle n'est pas agente Hoguet.\n",
    );
  });

  test("choosing a property without tenants sends an empty tenant and keeps the amount", async (t) => {
    const { page, bridge, ids } = await rented(t);
    await page.click(`nav button[data-view="loyer"]`);
    await page.selectOption("#pay-bien", ids[1]);
    assert.deepEqual(await optionsOf(page, "#pay-loc"), []);
    assert.equal(await page.inputValue("#pay-montant"), "612.5");
    await page.fill("#pay-mois", "");
    await act(page, () => page.click("#form-pay button[type=submit]"));
    const [p] = bridge.state().paiements;
    assert.deepEqual([p.bien_id, p.locataire_id, p.mois, p.annee, p.montant], [ids[1], "", 0, 2026, 612.5]);
    // The render resets the form to the first property and its tenant.
    assert.deepEqual(
      await page.evaluate(() => ["pay-bien", "pay-loc", "pay-mois"].map((id) => document.getElementById(id).value)),
      [ids[0], ids[2], "5"],
    );
  });

  test("a month outside 1..12 blocks the payment form; an amount with cents passes", async (t) => {
    const { page, bridge, commands } = await rented(t);
    await page.click(`nav button[data-view="loyer"]`);
    for (const month of ["13", "0"]) {
      await page.fill("#pay-mois", month);
      await page.click("#form-pay button[type=submit]");
      assert.equal(await page.$eval("#form-pay", (form) => form.checkValidity()), false, month);
    }
    await page.fill("#pay-mois", "12");
    await page.fill("#pay-montant", "612.50");
    await act(page, () => page.click("#form-pay button[type=submit]"));
    assert.deepEqual(commands, ["load_workspace", "save_paiement"]);
    assert.deepEqual(
      bridge.state().paiements.map((p) => [p.mois, p.montant]),
      [[12, 612.5]],
    );
  });

  test("a charge is recorded, listed by its category code and spread over the cash-flow", async (t) => {
    const { page, bridge, ids } = await rented(t);
    await page.click(`nav button[data-view="loyer"]`);
    await page.selectOption("#ch-cat", "copro");
    await page.fill("#ch-lib", "Appel de fonds");
    await page.fill("#ch-montant", "1200");
    assert.equal(
      await act(page, () => page.click("#form-charge button[type=submit]")),
      "Charge enregistrée (étalée / 12 dans le cash-flow).",
    );
    const [charge] = bridge.state().charges;
    assert.deepEqual(bridge.state().charges, [
      { id: charge.id, bien_id: ids[0], categorie: "copro", libelle: "Appel de fonds", montant: 1200 },
    ]);
    assert.deepEqual(await texts(page, "#ch-list p"), ["T2 · copro · 1200 € / an"]);
    // 600 + 12.5 - 400 - 1200 / 12
    assert.deepEqual(await texts(page, "article.card strong"), ["113 €", "0 €"]);
    assert.equal(await page.textContent("#cf-total"), "113 € / mois");
  });
});
