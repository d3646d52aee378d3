// What the user does to the batch as a whole, to its selection and to how the
// table lists it.

import { redetectType, refreshReview, setType } from "./model.js";
import { activeEntry, removeEntries, selectedEntries } from "./state.js";
import { applyFit, fitPlan } from "./costs.js";
import { nextSort } from "./listing.js";
import { updatedText } from "./texts.js";

function releaseUrls(entries) {
  for (const entry of entries) {
    for (const url of [entry.path ? null : entry.url, entry.thumb.url]) {
      if (url && url.startsWith("blob:")) URL.revokeObjectURL(url);
    }
  }
}

// A new filter, search or order lists other rows: the table starts again at
// its top, where the first of them are.
function relist(app) {
  app.view.table.toTop();
  app.refresh();
}

/**
 * Keeps the listed ones of `entries` in view while the filter and search stay
 * as they are: a change made from a filtered list (a fit from the over-budget
 * folders, a type from "Normal") does not make its rows vanish.
 */
export function keepInView(app, entries) {
  const { state, view } = app;
  if (state.filter === "all" && !state.search) return;
  const listed = new Set(view.listed.map((entry) => entry.id));
  for (const entry of entries) if (listed.has(entry.id)) state.pinned.add(entry.id);
}

export function setFilter(app, filter) {
  if (app.state.filter === filter) {
    app.refresh();
    return;
  }
  app.state.filter = filter;
  app.state.pinned.clear();
  relist(app);
}

export function setSearch(app, text) {
  if (app.state.search === text) {
    app.refresh();
    return;
  }
  app.state.search = text;
  app.state.pinned.clear();
  relist(app);
}

export function sortBy(app, key) {
  app.state.sort = nextSort(app.state.sort, key);
  relist(app);
}

/** "Group by folder": the user's choice stands from now on. */
export function setGrouping(app, byFolder) {
  app.state.groupBy = byFolder ? "folder" : "none";
  relist(app);
}

/** Folds a group's rows away, or shows them again. */
export function toggleGroup(app, id) {
  const { collapsed } = app.state;
  if (collapsed.has(id)) collapsed.delete(id);
  else collapsed.add(id);
  app.refresh();
}

/** "Show all textures" under an empty table: no search, no filter. */
export function showAll(app) {
  app.state.search = "";
  app.state.filter = "all";
  app.state.pinned.clear();
  relist(app);
}

/** Ticks or unticks every listed entry; entries that the filter or the search hide keep their selection. */
export function selectVisible(app, ticked) {
  const { state } = app;
  for (const entry of app.view.listed) {
    if (ticked) state.selected.add(entry.id);
    else state.selected.delete(entry.id);
  }
  app.refresh();
}

export function setBulk(app, field, value) {
  app.state.bulk[field] = value;
}

export function applyBulk(app) {
  const { state } = app;
  const { type, resolution, alphaMode } = state.bulk;
  if (!type && !resolution && !alphaMode) {
    app.toast("Choose Type, Size, or Alpha first.");
    return;
  }
  const targets = selectedEntries(state);
  keepInView(app, targets);
  for (const entry of targets) {
    if (type === "auto") redetectType(entry);
    else if (type) setType(entry, type);
    if (resolution) entry.resolution = resolution;
    if (alphaMode) entry.alphaMode = alphaMode;
    refreshReview(entry);
  }
  state.bulk = { type: "", resolution: "", alphaMode: "" };
  app.refresh();
  app.toast(updatedText(targets.length));
}

export function removeSelected(app) {
  const { state } = app;
  releaseUrls(removeEntries(state, (entry) => state.selected.has(entry.id)));
  state.selected.clear();
  state.active = state.files[0]?.id ?? null;
  app.refresh();
}

export function detectAll(app) {
  keepInView(app, app.state.files);
  for (const entry of app.state.files) redetectType(entry);
  app.refresh();
  app.toast("Texture types auto-detected.");
}

export function clearBatch(app) {
  const { state } = app;
  releaseUrls(removeEntries(state, () => true));
  state.selected.clear();
  state.active = null;
  state.loadDone = 0;
  state.loadTotal = 0;
  state.previewMode = "original";
  state.dictionaries = [];
  state.activeTexture = null;
  app.refresh();
  app.toast("Batch cleared.");
}

function resizedText(count) {
  return `${count} ${count === 1 ? "texture" : "textures"} resized. Review before converting.`;
}

/** "Fit under 16 MiB" for the folder of the texture in the inspector. */
export function fitActiveFolder(app) {
  const entry = activeEntry(app.state);
  if (entry) fitFolder(app, entry.folder);
}

/** "Fit under 16 MiB" for one folder (a group's header, or the inspector's). */
export function fitFolder(app, folder) {
  const entries = app.state.files.filter((e) => e.folder === folder);
  const plan = fitPlan(entries);
  keepInView(app, entries);
  if (!plan.fits) {
    app.toast("This folder cannot fit under 16 MiB, not even at 512.");
    return;
  }
  applyFit(plan);
  app.refresh();
  app.toast(plan.changes.length ? `This folder fits under 16 MiB now: ${resizedText(plan.changes.length)}` : "This folder already fits under 16 MiB.");
}

/**
 * "Fit under 16 MiB" for the selection: the selected textures of each folder
 * are fitted as that folder's dictionary.
 */
export function fitSelection(app) {
  const byFolder = new Map();
  for (const entry of selectedEntries(app.state)) {
    byFolder.set(entry.folder, [...(byFolder.get(entry.folder) ?? []), entry]);
  }
  keepInView(app, selectedEntries(app.state));
  const plans = [...byFolder.values()].map((entries) => fitPlan(entries));
  const fitting = plans.filter((plan) => plan.fits);
  for (const plan of fitting) applyFit(plan);
  app.refresh();
  const resized = fitting.reduce((sum, plan) => sum + plan.changes.length, 0);
  const stuck = plans.length - fitting.length;
  const parts = [];
  if (resized) parts.push(resizedText(resized));
  if (stuck) parts.push(`${stuck} ${stuck === 1 ? "folder" : "folders"} cannot fit under 16 MiB, not even at 512.`);
  app.toast(parts.length ? parts.join(" ") : "The selection already fits under 16 MiB.");
}
