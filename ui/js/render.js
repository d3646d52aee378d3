// Rendering the model into the page. A render reads the state and changes
// nothing in it; it writes to the page only what differs from what the page
// shows, so that a change to one entry costs one row, and the table lists its
// rows as a window over the listed entries (table.js).

import { CONVERT_LABEL, DROP_TEXT, FILTERS, PREVIEW_EXTS, SIZE_HINTS } from "./options.js";
import { countStates, formatSize } from "./model.js";
import { activeEntry } from "./state.js";
import { batchBudget } from "./costs.js";
import { nameRanks, visibleEntries } from "./listing.js";
import { groupingOf, tableItems } from "./groups.js";
import { convertTaken } from "./taken.js";
import { keepsFolders, sharesNames } from "./outputs.js";
import { fractionDone, progressText } from "./progress.js";
import { createTable } from "./table.js";
import { renderMips } from "./mips.js";
import { renderCompare } from "./compare.js";
import { findTexture, packPlanText } from "./dictionaries.js";
import { dictionaryItems, renderTextureInspector, texturesWithRows } from "./dictionaryView.js";
import {
  alphaFactText, batchBytesText, blankPreviewText, checksFor, convertScopeText, convertingText, countText,
  dimensionsText, escapeHtml, hiddenSelectionText, middleMarkup, noMatchText, outputText, overBudgetText,
  problemOf, resultFormatText, summaryLineText, targetText, typeFactText,
} from "./texts.js";

function setText(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

function setHidden(el, hidden) {
  if (el.hidden !== hidden) el.hidden = hidden;
}

function setTitle(el, title) {
  if (!title) el.removeAttribute("title");
  else if (el.title !== title) el.title = title;
}

/** A control's value, unless the user is typing in it. */
function setValue(el, value) {
  if (el.value !== value && document.activeElement !== el) el.value = value;
}

function setMarkup(el, markup) {
  if (el.__markup !== markup) {
    el.innerHTML = markup;
    el.__markup = markup;
  }
}

/** The view: the table and the derived facts it keeps between renders. */
export function createView(els) {
  return {
    table: createTable(els.tableBox, els.rows),
    budgetCache: new Map(),
    ranks: { version: -1, map: new Map() },
    sharedNames: { version: -1, value: false },
    /** The entries the table lists (folded groups' included), and its rows: entries and group headers. */
    listed: [],
    items: [],
    facts: null,
  };
}

/** Milliseconds of a render that may go to folders' graphics sizes. */
const BUDGET_MS = 8;

/** Facts derived from the state: output costs, folder budgets, name order. */
function deriveFacts({ state, view }) {
  // Folder budgets left for the next frame past this (see batchBudget).
  const budget = batchBudget(state.files, view.budgetCache, { deadline: performance.now() + BUDGET_MS });
  if (view.ranks.version !== state.filesVersion) {
    view.ranks = { version: state.filesVersion, map: nameRanks(state.files) };
    view.sharedNames = { version: state.filesVersion, value: sharesNames(state.files) };
  }
  return { ...budget, ranks: view.ranks.map, sharedNames: view.sharedNames.value };
}

/** The filter bar: one stop of the keyboard (a toolbar: the arrows go from one filter to the next). */
export function buildFilterBar(els) {
  els.filters.innerHTML = FILTERS.map(
    ([key, label]) =>
      `<button type="button" class="filterBtn${key === "all" ? " active" : ""}" data-filter="${key}"` +
      ` aria-pressed="${key === "all"}" tabindex="${key === "all" ? 0 : -1}">${label}</button>`,
  ).join("");
}

function renderFilterMarks({ state, els }) {
  const buttons = [...els.filters.querySelectorAll("[data-filter]")];
  const anyOn = buttons.some((button) => button.dataset.filter === state.filter);
  buttons.forEach((button, i) => {
    const on = button.dataset.filter === state.filter;
    if (button.classList.contains("active") !== on) button.classList.toggle("active", on);
    if (button.getAttribute("aria-pressed") !== String(on)) button.setAttribute("aria-pressed", String(on));
    // The stop is the active filter's, or the first one's under a chip's filter; the arrows keep theirs.
    const stop = on || (!anyOn && i === 0) || button === document.activeElement;
    const index = stop ? "0" : "-1";
    if (button.getAttribute("tabindex") !== index) button.setAttribute("tabindex", index);
  });
}

function renderSortMarks({ state, els }) {
  for (const th of els.tableBox.querySelectorAll("th[data-sort]")) {
    const sorted = th.dataset.sort === state.sort.key;
    const value = sorted ? (state.sort.descending ? "descending" : "ascending") : null;
    if (th.getAttribute("aria-sort") !== value) {
      if (value) th.setAttribute("aria-sort", value);
      else th.removeAttribute("aria-sort");
    }
  }
}

function renderSummaryLine({ state, els }) {
  setText(els.summaryLine, summaryLineText(state));
}

function renderSummary(app, facts) {
  const { state, els } = app;
  const counts = countStates(state.files);
  setText(els.count, countText(state.files.length));
  setText(els.ready, String(counts.ready));
  setText(els.review, String(counts.review));
  setText(els.issue, String(counts.issue));
  renderSummaryLine(app);
  setText(els.budgetLine, batchBytesText(facts.bytes, facts.folders.size));
  const over = facts.overFolders.size;
  setHidden(els.overBudget, over === 0);
  setText(els.overBudget, over === 0 ? "" : overBudgetText(over));
}

function renderNoMatch({ state, els }, none) {
  setHidden(els.noMatch, !none);
  setHidden(els.empty, !none);
  if (none) setText(els.empty, noMatchText(state.search, state.filter));
}

/** The selection bar; answers how many selected entries are listed. */
function renderSelection({ state, els }, listed) {
  const selected = state.selected.size;
  let shown = 0;
  for (const entry of listed) if (state.selected.has(entry.id)) shown += 1;
  setText(els.selectedCount, String(selected));
  setText(els.selectedHidden, hiddenSelectionText(selected - shown));
  setHidden(els.selection, selected === 0);
  const all = listed.length > 0 && shown === listed.length;
  if (els.selectAll.checked !== all) els.selectAll.checked = all;
  setValue(els.bulkType, state.bulk.type);
  setValue(els.bulkResolution, state.bulk.resolution);
  setValue(els.bulkAlpha, state.bulk.alphaMode);
  return shown;
}

function renderBlankInspector(els) {
  setMarkup(els.previewName, escapeHtml("Select a texture"));
  setTitle(els.previewName, null);
  setHidden(els.previewImg, true);
  if (els.previewImg.hasAttribute("src")) els.previewImg.removeAttribute("src");
  setHidden(els.previewBlank, false);
  setText(els.previewBlank, "Choose a texture from the list.");
  setHidden(els.previewTabs, true);
  setHidden(els.resultBox, true);
  setHidden(els.budgetBar, true);
  setHidden(els.problemBox, true);
  els.typeSelect.disabled = true;
  for (const id of ["metaFormat", "metaSize", "metaAlpha", "metaType", "metaFileSize", "metaBudget"]) {
    setText(els[id], "—");
    els[id].classList.remove("warnText");
  }
  setMarkup(els.checks, "<li>Select a texture to run checks.</li>");
  renderChecks(els, null, null);
}

/** Which of the entry's pictures the stage shows: its mode, and whether it still has to be made. */
function shownPicture(entry, previewMode) {
  const mode = previewMode === "converted" && entry.output ? "converted" : "original";
  const picture = entry.pictures[mode];
  const untouched = !picture.url && !picture.loading && !picture.error;
  const makeable = mode === "converted" || PREVIEW_EXTS.includes(entry.ext);
  return { mode, picture, need: untouched && makeable ? (mode === "converted" ? "result" : "source") : null };
}

function renderPicture(els, { url, loading, error }) {
  const img = els.previewImg;
  if (url && !error) {
    if (img.getAttribute("src") !== url) img.src = url;
    setHidden(img, false);
    setHidden(els.previewBlank, true);
    return;
  }
  setHidden(img, true);
  if (img.hasAttribute("src")) img.removeAttribute("src");
  setHidden(els.previewBlank, false);
  setText(els.previewBlank, blankPreviewText(loading, error));
}

function renderSettings(els, entry) {
  setHidden(els.settingsBox, false);
  els.typeSelect.disabled = false;
  // A dictionary's texture shown before has none of these settings.
  for (const control of [els.resolution, els.compression, els.customW, els.customH]) control.disabled = false;
  setValue(els.typeSelect, entry.type);
  setValue(els.resolution, entry.resolution);
  els.resolution.title = SIZE_HINTS[entry.resolution] ?? "";
  setValue(els.compression, entry.compression);
  setValue(els.customW, String(entry.customWidth));
  setValue(els.customH, String(entry.customHeight));
  setHidden(els.customDims, entry.resolution !== "custom");
}

function budgetText(folder) {
  if (!folder) return "—";
  const size = formatSize(folder.graphicsBytes);
  return folder.over ? `${size} — over 16 MiB` : `${size} of 16 MiB`;
}

function renderFacts(els, entry, mode, folder, cost) {
  const result = mode === "converted" ? entry.output : null;
  setText(els.metaFormat, result ? resultFormatText(result) : String(entry.ext).toUpperCase());
  const target = result ? null : targetText(entry, cost, " × ");
  setText(els.metaSize, target ? `${target.from} → ${target.to}` : dimensionsText(result ? { w: result.width, h: result.height } : entry, " × "));
  setText(els.metaAlpha, alphaFactText(entry));
  setText(els.metaType, typeFactText(entry));
  const bytes = result ? result.fileBytes : entry.size;
  setText(els.metaFileSize, bytes === null || bytes === undefined ? "Unknown" : formatSize(bytes));
  setText(els.metaBudget, budgetText(folder));
  setTitle(els.metaBudget, folder ? `${folder.textures} textures in ${folder.folder || "this folder"}` : null);
  els.metaBudget.classList.toggle("warnText", Boolean(folder?.over));
}

function renderResult(els, entry, canOpen) {
  setHidden(els.resultBox, !entry.output);
  if (!entry.output) return;
  setText(els.resultPath, entry.output.path);
  setTitle(els.resultPath, entry.output.path);
  setHidden(els.openFolder, !canOpen);
}

function renderChecks(els, entry, folder) {
  const box = els.checks.closest(".checkBox");
  const failed = Boolean(entry && problemOf(entry));
  if (box && box.classList.contains("failed") !== failed) box.classList.toggle("failed", failed);
  if (!entry) return;
  const budget = folder?.over ? folder : null;
  setMarkup(
    els.checks,
    checksFor(entry, budget)
      .map(({ text, tone }) => `<li class="${tone}">${escapeHtml(text)}</li>`)
      .join(""),
  );
}

/** Why the texture failed or cannot be read, first in the inspector. */
function renderProblem(els, entry) {
  const problem = problemOf(entry);
  setHidden(els.problemBox, !problem);
  if (!problem) return;
  setText(els.problemTitle, problem.title);
  setText(els.problemText, problem.text);
  setTitle(els.problemText, entry.status === "failed" ? entry.failure : entry.unreadable);
}

/**
 * Fills the inspector for `entry` (the blank state for null). Answers which
 * preview the inspector still needs ("source", "result" or null).
 */
export function renderInspector(app, entry, facts) {
  const { state, els } = app;
  if (!entry) {
    renderBlankInspector(els);
    renderMips(els, null, app.desktop);
    renderCompare(app, null, null);
    return null;
  }
  setMarkup(els.previewName, middleMarkup(entry.name));
  setTitle(els.previewName, entry.relativePath);
  renderProblem(els, entry);
  renderSettings(els, entry);
  renderMips(els, entry, app.desktop);
  const { mode, picture, need } = shownPicture(entry, state.previewMode);
  const folder = facts.folders.get(entry.folder) ?? null;
  renderFacts(els, entry, mode, folder, facts.costs.get(entry.id) ?? null);
  setHidden(els.previewTabs, !entry.output);
  for (const tab of els.previewTabs.querySelectorAll("[data-mode]")) {
    const on = tab.dataset.mode === state.previewMode;
    if (tab.classList.contains("active") !== on) tab.classList.toggle("active", on);
  }
  renderPicture(els, picture);
  renderResult(els, entry, app.desktop);
  renderCompare(app, entry, mode);
  setHidden(els.budgetBar, !folder?.over);
  renderChecks(els, entry, folder);
  return need;
}

/** The last conversion's summary, until dismissed (see convert.js). */
function renderResultBar({ state, els }) {
  const result = state.result;
  setHidden(els.resultBar, !result);
  if (!result) return;
  setText(els.resultText, result.text);
  setTitle(els.resultText, result.text);
  els.resultBar.classList.toggle("failed", result.failed > 0);
  setHidden(els.showFailed, result.failed === 0);
}

/** The footer's line: where the outputs go, and with "One .ytd per folder" each dictionary's budget first. */
function footerText({ state }) {
  const text = outputText(state.outputMode, state.customOutputDir);
  if (state.packMode !== "ytd") return text;
  return `${packPlanText(batchBudget(convertTaken(state).entries).folders)} · ${text}`;
}

export function renderFooter({ state, els, view }, scope = null) {
  setValue(els.outputMode, state.outputMode);
  setValue(els.existing, state.existingMode);
  setValue(els.packMode, state.packMode);
  setHidden(els.keepFoldersField, state.outputMode !== "custom");
  const keep = keepsFolders(state, view.facts?.sharedNames ?? null);
  if (els.keepFolders.checked !== keep) els.keepFolders.checked = keep;
  const text = footerText({ state });
  setText(els.outputText, text);
  setTitle(els.outputText, text);
  setText(els.convertScope, scope ? convertScopeText(scope) : "");
  const run = state.conversion;
  setHidden(els.progress, !run);
  setHidden(els.cancelConvert, !run);
  // Not disabled while a batch runs: a disabled button would lose the keyboard's focus.
  const busy = run ? "true" : "false";
  if (els.convert.getAttribute("aria-disabled") !== busy) els.convert.setAttribute("aria-disabled", busy);
  setText(els.convert, run ? convertingText(run.total) : CONVERT_LABEL);
  if (!run) return;
  els.cancelConvert.disabled = run.cancelling;
  setText(els.progressText, progressText(run, Date.now()));
  const width = `${(fractionDone(run) * 100).toFixed(1)}%`;
  if (els.progressFill.style.width !== width) els.progressFill.style.width = width;
}

/**
 * Full render: summary, table window, selection, inspector and footer.
 * Answers { need, rows }: the preview the inspector needs, and the entries
 * that have rows now (those in view first), for their thumbnails.
 */
export function render(app) {
  const { state, els, view } = app;
  // The table's scroll, read before anything is written (see table.js).
  const geometry = view.table.measure();
  const hasFiles = state.files.length > 0;
  if (els.drop.classList.contains("compact") !== hasFiles) els.drop.classList.toggle("compact", hasFiles);
  setHidden(els.summary, !hasFiles);
  setHidden(els.grid, !hasFiles && state.dictionaries.length === 0);
  setHidden(els.footer, !hasFiles);
  const facts = deriveFacts(app);
  view.facts = facts;
  renderFilterMarks(app);
  setValue(els.search, state.search);
  // Texture dictionaries: their groups above the batch's rows, one of their textures in the inspector.
  const dictionaries = dictionaryItems(state);
  const shownTexture = findTexture(state.dictionaries, state.activeTexture);
  const inspect = (entry) => {
    if (!shownTexture) return renderInspector(app, entry, facts);
    renderMips(els, null, app.desktop);
    renderCompare(app, null, null);
    return renderTextureInspector(app, shownTexture) ? "texture" : null;
  };
  const dictionaryFacts = { texture: shownTexture?.texture ?? null };
  if (!hasFiles) {
    view.listed = [];
    view.items = dictionaries;
    view.table.render(dictionaries, state, facts);
    setHidden(els.noMatch, true);
    const need = inspect(null);
    renderFooter(app);
    renderResultBar(app);
    return { need, rows: [], pending: facts.pending, textures: texturesWithRows(app), ...dictionaryFacts };
  }
  renderSummary(app, facts);
  const listed = visibleEntries(state, facts);
  const grouping = groupingOf(state.groupBy, facts.folders.size);
  if (els.groupByFolder.checked !== (grouping === "folder")) els.groupByFolder.checked = grouping === "folder";
  view.listed = listed;
  view.items = [...dictionaries, ...tableItems(listed, grouping, state.collapsed)];
  if (els.tableBox.classList.contains("byFolder") !== (grouping === "folder")) {
    els.tableBox.classList.toggle("byFolder", grouping === "folder");
  }
  const rows = view.table.render(view.items, state, facts, geometry);
  renderGridFocus(app);
  renderNoMatch(app, listed.length === 0);
  renderSortMarks(app);
  const shownSelected = renderSelection(app, listed);
  const need = inspect(activeEntry(state));
  const taken = convertTaken(state);
  renderFooter(app, {
    total: state.files.length,
    selected: state.selected.size,
    shown: listed.length,
    hidden: state.selected.size - shownSelected,
    taken: taken.entries.length,
    unreadable: taken.unreadable,
    upToDate: taken.upToDate,
  });
  renderResultBar(app);
  return { need, rows, pending: facts.pending, textures: texturesWithRows(app), ...dictionaryFacts };
}

/** The grid's active descendant: the row the keys are on, while it has a row. */
function renderGridFocus({ state, els, view }) {
  const id = view.table.domIdOf(state.cursor ?? state.active);
  const current = els.batchTable.getAttribute("aria-activedescendant");
  if (id && current !== id) els.batchTable.setAttribute("aria-activedescendant", id);
  else if (!id && current !== null) els.batchTable.removeAttribute("aria-activedescendant");
}

/** The table's window alone, after a scroll: the list and facts of the last render. */
export function renderWindow(app) {
  const { state, view } = app;
  if (!view.facts) return [];
  const rows = view.table.render(view.items, state, view.facts);
  renderGridFocus(app);
  return rows;
}

/** The drop zone's loading state: on with a line of text, or off (`line` null). */
export function setLoading({ els }, line) {
  const on = line !== null;
  setText(els.dropTitle, on ? DROP_TEXT.loading : DROP_TEXT.idle[0]);
  setText(els.dropLine, on ? line : DROP_TEXT.idle[1]);
  // The add buttons are disabled meanwhile; the one that had the keyboard's focus gets it back.
  const focused = [els.filesBtn, els.folderBtn].find((button) => button === document.activeElement);
  if (on && focused) els.drop.__refocus = focused;
  els.filesBtn.disabled = on;
  els.folderBtn.disabled = on;
  if (!on && els.drop.__refocus) {
    const button = els.drop.__refocus;
    els.drop.__refocus = null;
    if (document.activeElement === document.body || document.activeElement === null) button.focus({ preventScroll: true });
  }
  els.drop.classList.toggle("loading", on);
}
