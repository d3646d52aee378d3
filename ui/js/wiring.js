// Ties the page's controls and the shell's events to the actions. Every
// handler changes the state and lets the page be drawn from it.

import { parseCustomDimension, setType } from "./model.js";
import { wireCompare } from "./compare.js";
import { activeEntry, findEntry } from "./state.js";
import {
  applyBulk, clearBatch, detectAll, fitActiveFolder, fitFolder, fitSelection, keepInView, removeSelected,
  selectVisible, setBulk, setFilter, setGrouping, setSearch, showAll, sortBy, toggleGroup,
} from "./batch.js";
import { browserIntake, chooseAndAdd, intakeByPaths } from "./intake.js";
import { cancelWalk } from "./walk.js";
import { keepFocus, wireKeys } from "./keys.js";
import {
  cancelConversion, conversionProgress, convertBatch, dismissResult, existingModeChanged, keepFoldersChanged,
  openOutputFolder, outputModeChanged, packModeChanged,
} from "./convert.js";

const on = (el, type, handler) => el.addEventListener(type, handler);

function highlight(els, lit) {
  els.drop.classList.toggle("dragging", lit);
}

function wireAdding(app) {
  const { els } = app;
  on(els.filesBtn, "click", () => (app.desktop ? chooseAndAdd(app, "files") : els.filesInput.click()));
  on(els.folderBtn, "click", () => (app.desktop ? chooseAndAdd(app, "folder") : els.folderInput.click()));
  on(els.cancelScan, "click", () => cancelWalk(app));
  for (const input of [els.filesInput, els.folderInput]) {
    on(input, "change", async () => {
      const files = Array.from(input.files ?? []);
      input.value = "";
      await browserIntake(app, files);
    });
  }
}

// The whole page takes drops (once the batch has rows the drop zone is only a
// bar); entering and leaving its elements one after the other keeps the bar lit.
function wireBrowserDrops(app) {
  const { els } = app;
  let inside = 0;
  on(document, "dragenter", (event) => {
    event.preventDefault();
    inside += 1;
    highlight(els, true);
  });
  on(document, "dragover", (event) => {
    event.preventDefault();
    highlight(els, true);
  });
  on(document, "dragleave", (event) => {
    event.preventDefault();
    inside = Math.max(0, inside - 1);
    if (inside === 0) highlight(els, false);
  });
  on(document, "drop", (event) => {
    event.preventDefault();
    inside = 0;
    highlight(els, false);
    browserIntake(app, event.dataTransfer?.files);
  });
}

function wireDesktopEvents(app) {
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
  subscribe("convert-progress", (payload) => conversionProgress(app, payload));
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

function activate(app, id, resetMode) {
  app.state.active = id;
  app.state.cursor = id;
  app.state.activeTexture = null;
  if (resetMode) app.state.previewMode = "original";
  app.refresh();
}

function wireRows(app) {
  const { els, state } = app;
  // A thumbnail that cannot be loaded gives way to the extension box.
  els.rows.addEventListener(
    "error",
    (event) => {
      const img = event.target;
      if (!(img instanceof HTMLImageElement) || !img.classList.contains("thumb")) return;
      const entry = findEntry(state, img.closest("tr[data-id]")?.dataset.id);
      if (entry) {
        entry.thumb.error = true;
        entry.thumb.url = null;
        app.schedule();
      }
    },
    true,
  );
  on(els.rows, "click", (event) => {
    const header = event.target.closest("tr[data-group]");
    if (header) {
      const fit = event.target.closest("button[data-fit]");
      if (fit) fitFolder(app, fit.dataset.fit);
      // A header's own controls (a dictionary's fit, its output list) do not fold it.
      else if (!event.target.closest("button, select")) toggleGroup(app, header.dataset.group);
      return;
    }
    const row = event.target.closest("tr[data-id]");
    if (!row || event.target.closest("input, select, button")) return;
    activate(app, row.dataset.id, true);
  });
  on(els.rows, "change", (event) => {
    const target = event.target;
    const entry = findEntry(state, target.dataset.id);
    if (!entry) return;
    if (target.classList.contains("rowCheck")) {
      if (target.checked) state.selected.add(entry.id);
      else state.selected.delete(entry.id);
      app.refresh();
    } else if (target.classList.contains("typeSel")) {
      keepInView(app, [entry]);
      setType(entry, target.value);
      activate(app, entry.id, false);
    }
  });
  on(els.tableBox, "scroll", () => app.scrolled(), { passive: true });
}

function wireBatch(app) {
  const { els } = app;
  for (const bar of [els.filters, els.summary]) {
    on(bar, "click", (event) => {
      const button = event.target.closest("[data-filter]");
      if (button) setFilter(app, button.dataset.filter);
    });
  }
  on(els.tableBox.querySelector("thead"), "click", (event) => {
    const button = event.target.closest("button[data-sort]");
    if (button) sortBy(app, button.dataset.sort);
  });
  on(els.search, "input", () => setSearch(app, els.search.value));
  on(els.groupByFolder, "change", () => setGrouping(app, els.groupByFolder.checked));
  on(els.selectAll, "change", () => selectVisible(app, els.selectAll.checked));
  on(els.bulkType, "change", () => setBulk(app, "type", els.bulkType.value));
  on(els.bulkResolution, "change", () => setBulk(app, "resolution", els.bulkResolution.value));
  on(els.bulkAlpha, "change", () => setBulk(app, "alphaMode", els.bulkAlpha.value));
  on(els.applyBulk, "click", () => applyBulk(app));
  on(els.fitSelection, "click", () => fitSelection(app));
  on(els.removeSelected, "click", () => {
    removeSelected(app);
    keepFocus(app.state.files.length > 0 ? els.batchTable : els.filesBtn);
  });
  on(els.showAll, "click", () => {
    showAll(app);
    keepFocus(els.batchTable);
  });
  on(els.detectBtn, "click", () => detectAll(app));
  on(els.clearBtn, "click", () => {
    clearBatch(app);
    keepFocus(els.filesBtn);
  });
}

function wireInspector(app) {
  const { els, state } = app;
  const withActive = (change) => () => {
    const entry = activeEntry(state);
    if (entry) {
      keepInView(app, [entry]);
      change(entry);
      app.refresh();
    }
  };
  on(els.previewTabs, "click", (event) => {
    const tab = event.target.closest("[data-mode]");
    if (!tab) return;
    state.previewMode = tab.dataset.mode;
    app.refresh();
  });
  on(els.typeSelect, "change", withActive((entry) => setType(entry, els.typeSelect.value)));
  on(els.resolution, "change", withActive((entry) => {
    entry.resolution = els.resolution.value;
  }));
  on(els.compression, "change", withActive((entry) => {
    entry.compression = els.compression.value;
  }));
  on(els.mipsSelect, "change", withActive((entry) => {
    entry.mips = els.mipsSelect.value;
  }));
  on(els.customW, "change", withActive((entry) => {
    entry.customWidth = parseCustomDimension(els.customW.value);
  }));
  on(els.customH, "change", withActive((entry) => {
    entry.customHeight = parseCustomDimension(els.customH.value);
  }));
  on(els.previewImg, "error", () => {
    const entry = activeEntry(state);
    const src = els.previewImg.getAttribute("src");
    if (!entry || !src) return;
    for (const picture of Object.values(entry.pictures)) if (picture.url === src) picture.error = true;
    app.refresh();
  });
  on(els.openFolder, "click", () => openOutputFolder(app));
  on(els.fitFolder, "click", () => fitActiveFolder(app));
}

function wireOutput(app) {
  const { els } = app;
  on(els.outputMode, "change", () => outputModeChanged(app, els.outputMode.value));
  on(els.existing, "change", () => existingModeChanged(app, els.existing.value));
  on(els.keepFolders, "change", () => keepFoldersChanged(app, els.keepFolders.checked));
  on(els.packMode, "change", () => packModeChanged(app, els.packMode.value));
  on(els.convert, "click", () => convertBatch(app));
  on(els.cancelConvert, "click", () => cancelConversion(app));
  on(els.dismissResult, "click", () => {
    dismissResult(app);
    keepFocus(els.convert);
  });
  on(els.showFailed, "click", () => setFilter(app, "failed"));
}

export function wirePage(app) {
  wireAdding(app);
  if (app.desktop) {
    guardWindowDrops(app.els);
    wireDesktopEvents(app);
  } else wireBrowserDrops(app);
  wireRows(app);
  wireBatch(app);
  wireInspector(app);
  wireCompare(app, () => activeEntry(app.state));
  wireOutput(app);
  wireKeys(app);
}
