// The page from the keyboard: the grid's keys (grid.js) on the table, and
// Escape anywhere, which undoes one thing at a time: the search first, then
// the selection; while a conversion runs it asks before cancelling it.

import { gridKey } from "./grid.js";
import { setSearch } from "./batch.js";
import { cancelConversion } from "./convert.js";
import { ask } from "./ask.js";

const GRID_KEYS = new Set(["ArrowDown", "ArrowUp", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown", " ", "Enter"]);

function gridActions(app) {
  const { state, view, els } = app;
  return {
    activate(id) {
      state.active = id;
      state.activeTexture = null;
      state.previewMode = "original";
      app.refresh();
    },
    show(id) {
      state.activeTexture = id;
      app.refresh();
    },
    toggleCheck(id) {
      if (state.selected.has(id)) state.selected.delete(id);
      else state.selected.add(id);
      app.refresh();
    },
    toggleGroup(id) {
      if (state.collapsed.has(id)) state.collapsed.delete(id);
      else state.collapsed.add(id);
      app.refresh();
    },
    openInInspector(id) {
      state.active = id;
      state.activeTexture = null;
      state.previewMode = "original";
      app.refresh();
      els.inspector.focus();
    },
    reveal: (index) => view.table.reveal(index),
    pageRows: () => view.table.pageRows(),
    refresh: () => app.refresh(),
  };
}

/**
 * After an action that hid the control the keyboard was on (Remove, Clear,
 * Dismiss…), the focus goes to `next` instead of being lost to the page.
 */
export function keepFocus(next) {
  const at = document.activeElement;
  if (!at || at === document.body || !at.isConnected || at.closest("[hidden]") || at.offsetParent === null) {
    next.focus({ preventScroll: true });
  }
}

/** Escape: the search, else the selection, else (asked first) the running conversion. */
export async function escape(app) {
  const { state, els } = app;
  if (els.askDialog.open) return;
  if (state.search) {
    els.search.value = "";
    setSearch(app, "");
    return;
  }
  if (state.selected.size > 0) {
    state.selected.clear();
    app.refresh();
    return;
  }
  const run = state.conversion;
  if (!run || run.cancelling) return;
  // After this key's own work: an Escape still under way would close the question at once.
  await new Promise((resolve) => setTimeout(resolve, 0));
  const yes = await ask(els, {
    text: `Cancel the conversion? ${run.done} of ${run.total} textures are done; the others will not be converted.`,
    yes: "Cancel conversion",
    no: "Keep converting",
  });
  if (yes && state.conversion === run) await cancelConversion(app);
}

/** Left, Right, Home and End move the focus along a toolbar's buttons (one stop of Tab). */
function wireToolbar(bar) {
  bar.addEventListener("keydown", (event) => {
    const buttons = [...bar.querySelectorAll("button")];
    const at = buttons.indexOf(document.activeElement);
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: buttons.length - 1 }[event.key];
    if (at < 0 || to === undefined) return;
    event.preventDefault();
    const next = buttons[(to + buttons.length) % buttons.length];
    for (const button of buttons) button.setAttribute("tabindex", button === next ? "0" : "-1");
    next.focus();
  });
}

export function wireKeys(app) {
  const { els } = app;
  wireToolbar(els.filters);
  const actions = gridActions(app);
  els.tableBox.addEventListener("keydown", (event) => {
    if (!GRID_KEYS.has(event.key) || event.altKey || event.ctrlKey || event.metaKey) return;
    // The rows' own controls (reached by the mouse) and the head's buttons keep their keys.
    if (event.target.closest("input, select, button")) return;
    if (gridKey(event.key, app.view.items, app.state, actions)) event.preventDefault();
  });
  // A click on a row puts the keys there.
  els.rows.addEventListener("mousedown", (event) => {
    const row = event.target.closest("tr[data-id], tr[data-group]");
    if (row) app.state.cursor = row.dataset.id ?? row.dataset.group;
  });
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    escape(app);
  });
}
