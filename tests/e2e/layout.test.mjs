// How the page lays out long texts: forms keep their two columns, boxes hold their words,
// chat bubbles keep their line breaks. Every view is measured at each window size.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  bienRecord,
  browserForFile,
  chargeRecord,
  keepScreenshot,
  locataireRecord,
  paiementRecord,
  seed,
  siteForFile,
  visitViews,
} from "./harness.mjs";

const chromium = browserForFile();
const site = siteForFile();

// 90 letters with no break opportunity.
const LONG = "Résidence".repeat(10);
const LONG_TENANT = "Marie" + "Dupont".repeat(14) + "Martin";

// What the site answers to MULTILINE_QUESTION (tests/e2e/site_server.py).
const MULTILINE_QUESTION = "Détaille le mois.";
const MULTILINE_REPLY = "Trois points :\n1. Loyer de Léa reçu.\n2. Taxe foncière : voir <b>mai</b>.\n\n3. Rien d'autre.";

// The boxes of each view whose texts come from the workspace.
const BOXES = {
  today: ["#bien-list .card", "#today-alerts .alert"],
  loyer: ["#pay-list .pay-row", "#ch-list p"],
  orvelle: ["#chat .bubble"],
};

const FORMS = {
  bien: ["form-bien", "form-loc"],
  loyer: ["form-pay", "form-charge"],
  sync: ["form-sync"],
};

// Every box of `selector` whose content reaches past its border, or which reaches past its
// region, described as "<selector> #n: <what>".
function spills(page, selector) {
  return page.$$eval(selector, (boxes) => {
    const found = [];
    const outside = (rect, frame) => rect.left < frame.left - 0.5 || rect.right > frame.right + 0.5;
    boxes.forEach((box, n) => {
      const frame = box.getBoundingClientRect();
      if (outside(frame, box.parentElement.getBoundingClientRect())) found.push(`#${n}: past its region`);
      if (box.scrollWidth > box.clientWidth) found.push(`#${n}: scrolls ${box.scrollWidth} > ${box.clientWidth}`);
      const walker = document.createTreeWalker(box, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(node);
        const rects = node.nodeType === Node.TEXT_NODE ? [...range.getClientRects()] : [node.getBoundingClientRect()];
        if (rects.some((rect) => outside(rect, frame))) {
          found.push(`#${n}: ${JSON.stringify(node.textContent.slice(0, 24))} past its border`);
        }
      }
    });
    return found;
  });
}

// The form's column widths and, for each field, the widths of its field and of its label.
function formGeometry(page, id) {
  return page.$eval("#" + id, (form) => ({
    columns: getComputedStyle(form).gridTemplateColumns.split(" ").map(parseFloat),
    fields: [...form.querySelectorAll("label")].map((label) => {
      const field = label.querySelector("input, select, textarea");
      return {
        id: field.id,
        full: label.classList.contains("full"),
        label: label.getBoundingClientRect().width,
        field: field.getBoundingClientRect().width,
      };
    }),
  }));
}

const near = (a, b) => Math.abs(a - b) <= 0.5;

test("long unbroken names and a reply on several lines stay inside their boxes at each window size", async (t) => {
  const { page } = await chromium.workspace(t, {
    now: new Date("2026-05-15T10:00:00Z"),
    seed: async (bridge) => {
      const [long, short] = await seed(bridge, "save_bien", [
        bienRecord({ nom: LONG, ville: LONG, code_postal: "34000" }),
        bienRecord({ nom: "Studio", credit_mensualite: 300 }),
      ]);
      const [tenant] = await seed(bridge, "save_locataire", [
        locataireRecord({ bien_id: long, nom: LONG_TENANT, loyer: 700 }),
        locataireRecord({ bien_id: short, nom: "Léa" }),
      ]);
      await seed(bridge, "save_paiement", [paiementRecord({ bien_id: long, locataire_id: tenant, mois: 4, montant: 700 })]);
      await seed(bridge, "save_charge", [chargeRecord({ bien_id: long, montant: 1200 })]);
      await bridge.call("save_sync", { baseUrl: site.origin, token: "jeton-site" });
      await bridge.call("ask_orvelle", { message: `Et ${LONG} ?` });
      await bridge.call("ask_orvelle", { message: MULTILINE_QUESTION });
    },
  });

  const problems = [];
  const replies = [];
  await visitViews(page, async (view, size) => {
    const where = `${size.width}x${size.height} ${view}`;
    for (const selector of BOXES[view] ?? []) {
      for (const spill of await spills(page, selector)) problems.push(`${where} ${selector} ${spill}`);
    }
    for (const id of FORMS[view] ?? []) {
      const { columns, fields } = await formGeometry(page, id);
      if (columns.length !== 2 || !near(columns[0], columns[1])) problems.push(`${where} #${id} columns ${columns}`);
      for (const field of fields) {
        if (!near(field.field, field.label)) problems.push(`${where} #${field.id} ${field.field} in ${field.label}`);
        if (!field.full && !near(field.label, columns[0])) problems.push(`${where} #${field.id} cell ${field.label}`);
      }
    }
    const main = await page.$eval("main", (el) => [el.scrollWidth, el.clientWidth]);
    if (main[0] > main[1]) problems.push(`${where} main scrolls sideways ${main}`);
    if (view === "orvelle") {
      // The reply is still text, drawn on its own lines.
      const reply = await page.$eval("#chat .bubble.orvelle:last-child", (bubble) => ({
        text: bubble.textContent,
        shown: bubble.innerText,
        children: bubble.children.length,
      }));
      replies.push([where, reply]);
    }
    await keepScreenshot(page, "long-names", view, size);
  });
  assert.deepEqual(problems, []);
  assert.deepEqual(
    replies,
    replies.map(([where]) => [where, { text: MULTILINE_REPLY, shown: MULTILINE_REPLY, children: 0 }]),
  );
});
