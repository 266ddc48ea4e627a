// The page's logic: calls the native commands and redraws every view from the last workspace view.
(() => {
  "use strict";

  // Shown in the URL field when the stored site URL is empty; same origin as the native default.
  const DEFAULT_SITE_ORIGIN = "https://www.lumerand.fr";

  const MISSING_BRIDGE =
    "Ouvrez cette interface dans l'application Lumerand Desktop : un navigateur seul ne peut pas lire vos données.";

  const PULL_QUESTION = "Écraser le portefeuille local avec la sauvegarde du site ?";

  // The shell injects its API before the page runs; in a plain browser there is none.
  function findInvoke() {
    const api = window.__LUMERAND__;
    const core = api && api.core;
    return core && typeof core.invoke === "function" ? core.invoke.bind(core) : null;
  }

  const invoke = findInvoke();

  // Every command goes through here; without the shell a control says why nothing happens.
  function call(command, args) {
    return invoke ? invoke(command, args) : Promise.reject(MISSING_BRIDGE);
  }

  let workspace = { biens: [], locataires: [], paiements: [], charges: [], chat: [], portfolio: {}, sync: {} };

  const $ = (id) => document.getElementById(id);

  function list(name) {
    const value = workspace && workspace[name];
    return Array.isArray(value) ? value : [];
  }

  function section(name) {
    const value = workspace && workspace[name];
    return value && typeof value === "object" && !Array.isArray(value) ? value : {};
  }

  function setStatus(text) {
    $("status").textContent = text;
  }

  function show(view) {
    for (const el of document.querySelectorAll("section.view")) el.classList.add("hidden");
    const target = $("view-" + view);
    if (target) target.classList.remove("hidden");
    for (const button of document.querySelectorAll("nav button[data-view]")) {
      button.classList.toggle("active", button.dataset.view === view);
    }
  }

  function escapeHtml(s) {
    return String(s || "")
      .replace(/&/g, "&amp;")
      .replace(/</g, "&lt;")
      .replace(/>/g, "&gt;")
      .replace(/"/g, "&quot;");
  }

  // Whole euros, a half going up, with the French digit grouping. A rounded zero keeps its
  // minus sign only for an amount below zero: the -0.0 of an empty sum reads "0".
  function euros(value) {
    const whole = Math.round(value);
    return (whole === 0 && !(value < 0) ? 0 : whole).toLocaleString("fr-FR");
  }

  function twoDigits(n) {
    return String(n).padStart(2, "0");
  }

  function bienName(id) {
    const bien = list("biens").find((b) => b.id === id);
    return bien ? bien.nom : "bien";
  }

  // A number field's value: 0 when it is empty.
  function numberOf(id) {
    return Number($(id).value) || 0;
  }

  // A stored value as a form field shows it: nothing for a missing value or a zero.
  function fieldText(value) {
    return value === undefined || value === null || value === 0 ? "" : String(value);
  }

  function errorText(error) {
    if (typeof error === "string") return error;
    if (error && typeof error.message === "string") return error.message;
    return String(error);
  }

  function takeView(view) {
    workspace = view;
    render();
  }

  function renderCards() {
    const biens = list("biens");
    const region = $("bien-list");
    if (biens.length === 0) {
      region.innerHTML = '<p class="muted">Aucun bien. Ajoutez le premier — ça reste sur cette machine.</p>';
      return;
    }
    region.innerHTML = biens
      .map((b) => {
        const tone = b.cashflow >= 0 ? "ok" : "bad";
        return (
          `<article class="card" data-id="${escapeHtml(b.id)}">` +
          `<div class="eyebrow">${escapeHtml(b.type_bien || "bien")}</div>` +
          `<h3>${escapeHtml(b.nom)}</h3>` +
          `<p>${escapeHtml(b.ville)} ${escapeHtml(b.code_postal)}</p>` +
          `<p><strong class="${tone}">${euros(b.cashflow)} €</strong> cash-flow · ${escapeHtml(b.locataire)}</p>` +
          `</article>`
        );
      })
      .join("");
    for (const card of region.querySelectorAll(".card")) {
      card.addEventListener("click", () => openBien(card.dataset.id));
    }
  }

  function fillBienSelect(id) {
    const select = $(id);
    select.innerHTML = list("biens")
      .map((b) => `<option value="${escapeHtml(b.id)}">${escapeHtml(b.nom)}</option>`)
      .join("");
    if (select.options.length > 0) select.selectedIndex = 0;
  }

  function fillLocs() {
    const bienId = $("pay-bien").value;
    const tenants = list("locataires").filter((l) => l.bien_id === bienId);
    const select = $("pay-loc");
    select.innerHTML = tenants.map((l) => `<option value="${escapeHtml(l.id)}">${escapeHtml(l.nom)}</option>`).join("");
    if (tenants.length === 0) return;
    select.selectedIndex = 0;
    $("pay-montant").value = String((Number(tenants[0].loyer) || 0) + (Number(tenants[0].charges) || 0));
  }

  function renderAlerts(mois, annee) {
    const alerts = [];
    const vacants = list("biens").filter((b) => b.locataire === "Vacant");
    if (vacants.length > 0) {
      alerts.push(["Vacants", vacants.map((b) => escapeHtml(b.nom)).join(", ")]);
    }
    const paiements = list("paiements");
    const unpaid = list("locataires").filter(
      (l) => !paiements.some((p) => p.locataire_id === l.id && p.mois === mois && p.annee === annee),
    );
    if (unpaid.length > 0) {
      alerts.push([
        `Loyer ${twoDigits(mois)}/${annee}`,
        "pas encore encaissé pour " + unpaid.map((l) => escapeHtml(l.nom)).join(", "),
      ]);
    }
    if (alerts.length === 0) {
      alerts.push(["Aujourd'hui", "rien de bloquant. Orvelle peut relire le cash-flow."]);
    }
    $("today-alerts").innerHTML = alerts
      .map(([title, text]) => `<div class="alert"><strong>${title}</strong> — ${text}</div>`)
      .join("");
  }

  function renderPayments() {
    const locataires = list("locataires");
    const region = $("pay-list");
    region.innerHTML = list("paiements")
      .slice(-20)
      .reverse()
      .map((p) => {
        const tenant = locataires.find((l) => l.id === p.locataire_id);
        const text =
          `${twoDigits(p.mois)}/${p.annee} · ${escapeHtml(bienName(p.bien_id))} · ` +
          `${escapeHtml(tenant ? tenant.nom : "")} · ${p.montant} €`;
        return (
          `<div class="pay-row"><span>${text}</span>` +
          `<button type="button" class="ghost" data-quit="${escapeHtml(p.id)}">Quittance</button></div>`
        );
      })
      .join("");
    for (const button of region.querySelectorAll("button[data-quit]")) {
      button.addEventListener(
        "click",
        guarded(async () => {
          const path = await call("export_quittance", { paiementId: button.dataset.quit });
          setStatus("Quittance écrite : " + path);
        }),
      );
    }
  }

  function renderChat() {
    const box = $("chat");
    box.innerHTML = list("chat")
      .map((turn) => `<div class="bubble ${escapeHtml(turn.role)}">${escapeHtml(turn.text)}</div>`)
      .join("");
    box.scrollTop = box.scrollHeight;
  }

  function renderSync() {
    const sync = section("sync");
    $("sync-url").value = sync.base_url || DEFAULT_SITE_ORIGIN;
    let note = sync.token_present === true ? "Token présent. " : "Pas de token. ";
    if (sync.last_ping) note += "Ping " + sync.last_ping + ". ";
    if (sync.last_sync) note += "Sync " + sync.last_sync + ". ";
    note += sync.last_error || "";
    $("sync-meta").textContent = note;
  }

  function renderCharges() {
    $("ch-list").innerHTML = list("charges")
      .map((c) => `<p>${escapeHtml(bienName(c.bien_id))} · ${escapeHtml(c.categorie)} · ${c.montant} € / an</p>`)
      .join("");
  }

  function render() {
    const portfolio = section("portfolio");
    $("cf-total").textContent = euros(portfolio.cashflow_mensuel ?? 0) + " € / mois";
    $("cf-note").textContent = `${portfolio.nb_biens || 0} bien(s) · ${portfolio.vacants || 0} vacant(s) · local`;
    renderCards();
    fillBienSelect("pay-bien");
    fillBienSelect("ch-bien");
    fillLocs();
    const now = new Date();
    const mois = now.getMonth() + 1;
    const annee = now.getFullYear();
    $("pay-mois").value = String(mois);
    $("pay-annee").value = String(annee);
    renderAlerts(mois, annee);
    renderPayments();
    renderChat();
    renderSync();
    renderCharges();
  }

  function openBien(id) {
    const bien = list("biens").find((b) => b.id === id) || {};
    $("bien-id").value = fieldText(bien.id);
    $("bien-nom").value = fieldText(bien.nom);
    $("bien-type").value = bien.type_bien || "appartement";
    $("bien-ville").value = fieldText(bien.ville);
    $("bien-cp").value = fieldText(bien.code_postal);
    $("bien-adresse").value = fieldText(bien.adresse);
    $("bien-surface").value = fieldText(bien.surface);
    $("bien-prix").value = fieldText(bien.prix_achat);
    $("bien-credit").value = fieldText(bien.credit_mensualite);
    $("bien-notes").value = fieldText(bien.notes);
    const tenant = list("locataires").find((l) => l.bien_id === id) || {};
    $("loc-id").value = fieldText(tenant.id);
    $("loc-nom").value = fieldText(tenant.nom);
    $("loc-email").value = fieldText(tenant.email);
    $("loc-loyer").value = fieldText(tenant.loyer);
    $("loc-charges").value = fieldText(tenant.charges);
    show("bien");
  }

  async function refresh() {
    if (!invoke) {
      setStatus(MISSING_BRIDGE);
      return;
    }
    takeView(await call("load_workspace"));
    setStatus("Prêt · données dans " + (workspace.data_dir || "local"));
  }

  // Runs a handler; a rejected command leaves its text in the status line and nothing else.
  function guarded(handler) {
    return async (event) => {
      try {
        await handler(event);
      } catch (error) {
        setStatus(errorText(error));
      }
    };
  }

  function onSubmit(formId, handler) {
    $(formId).addEventListener(
      "submit",
      guarded(async (event) => {
        event.preventDefault();
        await handler();
      }),
    );
  }

  function onClick(id, handler) {
    $(id).addEventListener("click", guarded(handler));
  }

  function bindHandlers() {
    for (const button of document.querySelectorAll("nav button[data-view]")) {
      button.addEventListener("click", () => show(button.dataset.view));
    }

    $("btn-new-bien").addEventListener("click", () => {
      $("form-bien").reset();
      $("form-loc").reset();
      // reset() keeps a hidden input's value, so the ids are emptied by hand.
      $("bien-id").value = "";
      $("loc-id").value = "";
      show("bien");
    });

    onSubmit("form-bien", async () => {
      const payload = {
        id: $("bien-id").value,
        nom: $("bien-nom").value,
        type_bien: $("bien-type").value,
        adresse: $("bien-adresse").value,
        ville: $("bien-ville").value,
        code_postal: $("bien-cp").value,
        surface: numberOf("bien-surface"),
        prix_achat: numberOf("bien-prix"),
        credit_mensualite: numberOf("bien-credit"),
        notes: $("bien-notes").value,
      };
      takeView(await call("save_bien", { payload }));
      setStatus("Bien enregistré en local.");
      show("today");
    });

    onClick("btn-del-bien", async () => {
      const id = $("bien-id").value;
      if (id === "") return;
      takeView(await call("delete_bien", { id }));
      show("today");
    });

    onSubmit("form-loc", async () => {
      if ($("bien-id").value === "") {
        setStatus("Enregistrez d'abord le bien.");
        return;
      }
      const payload = {
        id: $("loc-id").value,
        bien_id: $("bien-id").value,
        nom: $("loc-nom").value,
        email: $("loc-email").value,
        loyer: numberOf("loc-loyer"),
        charges: numberOf("loc-charges"),
        actif: true,
      };
      takeView(await call("save_locataire", { payload }));
      setStatus("Locataire enregistré.");
    });

    $("pay-bien").addEventListener("change", fillLocs);

    onSubmit("form-charge", async () => {
      const payload = {
        id: "",
        bien_id: $("ch-bien").value,
        categorie: $("ch-cat").value,
        libelle: $("ch-lib").value,
        montant: numberOf("ch-montant"),
      };
      takeView(await call("save_charge", { payload }));
      setStatus("Charge enregistrée (étalée / 12 dans le cash-flow).");
    });

    onSubmit("form-pay", async () => {
      const payload = {
        id: "",
        bien_id: $("pay-bien").value,
        locataire_id: $("pay-loc").value,
        mois: numberOf("pay-mois"),
        annee: numberOf("pay-annee"),
        montant: numberOf("pay-montant"),
        statut: "paye",
      };
      takeView(await call("save_paiement", { payload }));
      setStatus("Paiement enregistré en local.");
    });

    for (const chip of document.querySelectorAll(".chips button[data-chip]")) {
      chip.addEventListener("click", () => {
        $("chat-text").value = chip.dataset.chip;
        $("form-chat").requestSubmit();
      });
    }

    onSubmit("form-chat", async () => {
      const message = $("chat-text").value.trim();
      if (message === "") return;
      $("chat-text").value = "";
      setStatus("Orvelle lit…");
      const reply = await call("ask_orvelle", { message });
      takeView((reply && reply.workspace) || workspace);
      setStatus("Orvelle a répondu · " + (workspace.next_action || "ok"));
    });

    onSubmit("form-sync", async () => {
      takeView(await call("save_sync", { baseUrl: $("sync-url").value, token: $("sync-token").value }));
      setStatus("Sync enregistrée.");
    });

    onClick("btn-ping", async () => {
      const result = await call("ping_site");
      setStatus("Site OK · " + ((result && result.contract) || "pong"));
      await refresh();
    });

    onClick("btn-push", async () => {
      await call("push_snapshot");
      setStatus("Portefeuille poussé vers le site.");
      await refresh();
    });

    onClick("btn-pull", async () => {
      if (!window.confirm(PULL_QUESTION)) return;
      takeView(await call("pull_snapshot"));
      setStatus("Sauvegarde site tirée.");
    });
  }

  bindHandlers();

  // The start-up ping is silent: offline, the workspace stays usable as loaded.
  refresh()
    .then(async () => {
      if (section("sync").token_present !== true) return;
      await call("ping_site");
      await refresh();
    })
    .catch(() => {});
})();
