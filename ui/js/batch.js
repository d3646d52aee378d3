// What the user does to the batch as a whole or to its selection.

import { matchesFilter, redetectType, refreshReview, setType } from "./model.js";
import { markFilter } from "./render.js";
import { removeEntries, selectedEntries } from "./state.js";
import { updatedText } from "./texts.js";

function releaseUrls(entries) {
  for (const entry of entries) {
    if (!entry.path && entry.url && entry.url.startsWith("blob:")) URL.revokeObjectURL(entry.url);
  }
}

export function setFilter(app, filter) {
  app.state.filter = filter;
  markFilter(app.els, filter);
  app.refresh();
}

export function selectVisible(app, ticked) {
  const { state } = app;
  for (const entry of state.files) {
    if (!matchesFilter(entry, state.filter)) continue;
    if (ticked) state.selected.add(entry.id);
    else state.selected.delete(entry.id);
  }
  app.refresh();
}

export function applyBulk(app) {
  const { els, state } = app;
  const type = els.bulkType.value;
  const resolution = els.bulkResolution.value;
  const alphaMode = els.bulkAlpha.value;
  if (!type && !resolution && !alphaMode) {
    app.toast("Choose Type, Size, or Alpha first.");
    return;
  }
  const targets = selectedEntries(state);
  for (const entry of targets) {
    if (type === "auto") redetectType(entry);
    else if (type) setType(entry, type);
    if (resolution) entry.resolution = resolution;
    if (alphaMode) entry.alphaMode = alphaMode;
    refreshReview(entry);
  }
  for (const list of [els.bulkType, els.bulkResolution, els.bulkAlpha]) list.value = "";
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
  app.refresh();
  app.toast("Batch cleared.");
}
