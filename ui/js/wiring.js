// Ties the page's controls and the shell's drag-and-drop events to the actions.

import { parseCustomDimension, setType } from "./model.js";
import { activeEntry, extBoxMarkup } from "./render.js";
import { findEntry } from "./state.js";
import { applyBulk, clearBatch, detectAll, removeSelected, selectVisible, setFilter } from "./batch.js";
import { browserIntake, chooseAndAdd, intakeByPaths } from "./intake.js";
import { convertBatch, outputModeChanged } from "./convert.js";

const on = (el, type, handler) => el.addEventListener(type, handler);

function highlight(els, lit) {
  els.drop.classList.toggle("dragging", lit);
}

function wireAdding(app) {
  const { els } = app;
  on(els.filesBtn, "click", () => (app.desktop ? chooseAndAdd(app, "files") : els.filesInput.click()));
  on(els.folderBtn, "click", () => (app.desktop ? chooseAndAdd(app, "folder") : els.folderInput.click()));
  for (const input of [els.filesInput, els.folderInput]) {
    on(input, "change", async () => {
      const files = Array.from(input.files ?? []);
      input.value = "";
      await browserIntake(app, files);
    });
  }
}

function wireBrowserDrops(app) {
  const { els } = app;
  const stop = (event) => event.preventDefault();
  for (const type of ["dragenter", "dragover"]) {
    on(els.drop, type, (event) => {
      stop(event);
      highlight(els, true);
    });
  }
  on(els.drop, "dragleave", (event) => {
    stop(event);
    highlight(els, false);
  });
  on(els.drop, "drop", (event) => {
    stop(event);
    highlight(els, false);
    browserIntake(app, event.dataTransfer?.files);
  });
}

function wireDesktopDrops(app) {
  const { els } = app;
  for (const type of ["dragenter", "dragover", "dragleave", "drop"]) {
    on(els.drop, type, (event) => event.preventDefault());
  }
  const subscribe = (event, handler) => app.shell.listen(event, handler).catch(() => {});
  subscribe("drag-enter", () => highlight(els, true));
  subscribe("drag-over", () => highlight(els, true));
  subscribe("drag-leave", () => highlight(els, false));
  subscribe("drag-drop", (payload) => {
    highlight(els, false);
    intakeByPaths(app, payload?.paths ?? []);
  });
}

// A file dropped beside the drop zone must not make the view open it in
// place of the page (that would lose the batch).
function guardWindowDrops(els) {
  window.addEventListener("dragover", (event) => {
    event.preventDefault();
    if (event.dataTransfer && !els.drop.contains(event.target)) event.dataTransfer.dropEffect = "none";
  });
  window.addEventListener("drop", (event) => event.preventDefault());
}

function wireRows(app) {
  const { els, state } = app;
  // A thumbnail that cannot be loaded shows the extension box instead.
  els.rows.addEventListener(
    "error",
    (event) => {
      const img = event.target;
      if (img instanceof HTMLImageElement && img.classList.contains("thumb")) {
        img.outerHTML = extBoxMarkup(img.dataset.ext ?? "");
      }
    },
    true,
  );
  on(els.rows, "click", (event) => {
    const row = event.target.closest("tr[data-id]");
    if (!row || event.target.closest("input, select, button")) return;
    state.active = row.dataset.id;
    state.previewMode = "original";
    app.refresh();
  });
  on(els.rows, "change", (event) => {
    const target = event.target;
    const entry = findEntry(state, target.dataset.id);
    if (!entry) return;
    if (target.classList.contains("rowCheck")) {
      if (target.checked) state.selected.add(entry.id);
      else state.selected.delete(entry.id);
    } else if (target.classList.contains("typeSel")) {
      setType(entry, target.value);
      state.active = entry.id;
    } else {
      return;
    }
    app.refresh();
  });
}

function wireBatch(app) {
  const { els } = app;
  for (const bar of [els.filters, els.summary]) {
    on(bar, "click", (event) => {
      const button = event.target.closest("[data-filter]");
      if (button) setFilter(app, button.dataset.filter);
    });
  }
  on(els.selectAll, "change", () => selectVisible(app, els.selectAll.checked));
  on(els.applyBulk, "click", () => applyBulk(app));
  on(els.removeSelected, "click", () => removeSelected(app));
  on(els.detectBtn, "click", () => detectAll(app));
  on(els.clearBtn, "click", () => clearBatch(app));
}

function wireInspector(app) {
  const { els, state } = app;
  const withActive = (change) => () => {
    const entry = activeEntry(state);
    if (entry) change(entry);
  };
  on(els.previewTabs, "click", (event) => {
    const tab = event.target.closest("[data-mode]");
    if (!tab) return;
    state.previewMode = tab.dataset.mode;
    app.refreshInspector();
  });
  on(els.typeSelect, "change", withActive((entry) => {
    setType(entry, els.typeSelect.value);
    app.refresh();
  }));
  on(els.resolution, "change", withActive((entry) => {
    entry.resolution = els.resolution.value;
    app.refreshInspector();
  }));
  on(els.compression, "change", withActive((entry) => {
    entry.compression = els.compression.value;
    app.refreshInspector();
  }));
  on(els.customW, "change", withActive((entry) => {
    entry.customWidth = parseCustomDimension(els.customW.value);
  }));
  on(els.customH, "change", withActive((entry) => {
    entry.customHeight = parseCustomDimension(els.customH.value);
  }));
  on(els.previewImg, "error", () => {
    if (!els.previewImg.getAttribute("src")) return;
    els.previewImg.hidden = true;
    els.previewBlank.hidden = false;
    els.previewBlank.textContent = "Preview unavailable for this texture.";
  });
}

function wireOutput(app) {
  const { els } = app;
  on(els.outputMode, "change", () => outputModeChanged(app));
  on(els.convert, "click", () => convertBatch(app));
}

export function wirePage(app) {
  wireAdding(app);
  guardWindowDrops(app.els);
  if (app.desktop) wireDesktopDrops(app);
  else wireBrowserDrops(app);
  wireRows(app);
  wireBatch(app);
  wireInspector(app);
  wireOutput(app);
}
