// Rendering the model into the page: summary, table rows, inspector, output
// description, the drop zone's loading state. A full render rebuilds all of
// it from the page state; nothing here changes the batch.

import { DROP_TEXT, FILTERS, PREVIEW_EXTS, TYPES } from "./options.js";
import { countStates, formatSize, matchesFilter } from "./model.js";
import { optionsMarkup } from "./dom.js";
import {
  alphaCellText, alphaFactText, blankPreviewText, checksFor, countText, dimensionsText,
  escapeHtml, fivemBadge, outputText, statusBadge, summaryLineText, typeFactText,
} from "./texts.js";

const badge = ({ text, tone }) => `<span class="badge ${tone}">${escapeHtml(text)}</span>`;

export function extBoxMarkup(ext) {
  return `<div class="thumb extBox">.${escapeHtml(ext.toUpperCase())}</div>`;
}

function thumbMarkup(entry) {
  if (entry.url) {
    const ext = escapeHtml(entry.ext);
    return `<img class="thumb" src="${escapeHtml(entry.url)}" data-ext="${ext}" alt="" loading="lazy" decoding="async">`;
  }
  return extBoxMarkup(entry.ext);
}

/** The markup of one table row. */
export function renderRow(entry, { active, selected }) {
  const id = escapeHtml(entry.id);
  const meta = `${formatSize(entry.size)} · ${entry.ext.toUpperCase()}`;
  return `<tr data-id="${id}"${active ? ' class="active"' : ""}>
<td class="checkCol"><input type="checkbox" class="rowCheck" data-id="${id}"${selected ? " checked" : ""} aria-label="Select"></td>
<td><div class="tex">${thumbMarkup(entry)}<div class="texText"><div class="texName" title="${escapeHtml(entry.relativePath)}">${escapeHtml(entry.name)}</div><div class="texMeta">${escapeHtml(meta)}</div></div></div></td>
<td><select class="typeSel" data-id="${id}" aria-label="Type">${optionsMarkup(TYPES, entry.type)}</select></td>
<td class="dims">${escapeHtml(dimensionsText(entry, "×"))}</td>
<td>${alphaCellText(entry)}</td>
<td>${badge(fivemBadge(entry))}</td>
<td>${badge(statusBadge(entry))}</td>
</tr>`;
}

export function buildFilterBar(els) {
  els.filters.innerHTML = FILTERS.map(
    ([key, label]) =>
      `<button type="button" class="filterBtn${key === "all" ? " active" : ""}" data-filter="${key}">${label}</button>`,
  ).join("");
}

/** Marks exactly the bar button of `filter` (none for a chip-only filter). */
export function markFilter(els, filter) {
  for (const button of els.filters.querySelectorAll("[data-filter]")) {
    button.classList.toggle("active", button.dataset.filter === filter);
  }
}

export function renderSummaryLine({ state, els }) {
  els.summaryLine.textContent = summaryLineText(state);
}

export function renderOutputText({ state, els }) {
  els.outputText.textContent = outputText(els.outputMode.value, state.customOutputDir);
}

export function activeEntry(state) {
  return state.files.find((entry) => entry.id === state.active) ?? null;
}

function renderBlankInspector(els) {
  els.previewName.textContent = "Select a texture";
  els.previewImg.hidden = true;
  els.previewImg.removeAttribute("src");
  els.previewBlank.hidden = false;
  els.previewBlank.textContent = "Choose a texture from the list.";
  els.previewTabs.hidden = true;
  els.typeSelect.disabled = true;
  for (const id of ["metaFormat", "metaSize", "metaAlpha", "metaType"]) els[id].textContent = "—";
  els.checks.innerHTML = "<li>Select a texture to run checks.</li>";
}

/** Which picture the stage shows, and which preview must be asked for. */
function pictureOf(entry, previewMode) {
  if (previewMode === "converted" && entry.outputPath) {
    const picture = {
      url: entry.outputPreviewUrl,
      loading: entry.outputPreviewLoading,
      error: entry.outputPreviewError,
    };
    const untouched = !picture.url && !picture.loading && !picture.error;
    return { picture, need: untouched ? "result" : null };
  }
  const picture = { url: entry.url, loading: entry.previewLoading, error: entry.previewError };
  const untouched = !picture.url && !picture.loading && !picture.error;
  return { picture, need: untouched && PREVIEW_EXTS.includes(entry.ext) ? "source" : null };
}

function renderPicture(els, { url, loading, error }) {
  const img = els.previewImg;
  const broken = url && img.getAttribute("src") === url && img.complete && img.naturalWidth === 0;
  if (url && !broken) {
    if (img.getAttribute("src") !== url) img.src = url;
    img.hidden = false;
    els.previewBlank.hidden = true;
    return;
  }
  if (broken) {
    img.hidden = true;
    els.previewBlank.hidden = false;
    els.previewBlank.textContent = blankPreviewText(false, true);
    return;
  }
  els.previewImg.hidden = true;
  els.previewImg.removeAttribute("src");
  els.previewBlank.hidden = false;
  els.previewBlank.textContent = blankPreviewText(loading, error);
}

function renderSettings(els, entry) {
  els.typeSelect.disabled = false;
  els.typeSelect.value = entry.type;
  els.resolution.value = entry.resolution;
  els.compression.value = entry.compression;
  els.customW.value = String(entry.customWidth);
  els.customH.value = String(entry.customHeight);
  els.customDims.hidden = entry.resolution !== "custom";
}

function renderFacts(els, entry) {
  els.metaFormat.textContent = entry.ext.toUpperCase();
  els.metaSize.textContent = dimensionsText(entry, " × ");
  els.metaAlpha.textContent = alphaFactText(entry);
  els.metaType.textContent = typeFactText(entry);
}

function renderChecks(els, entry) {
  els.checks.innerHTML = checksFor(entry)
    .map(({ text, tone }) => `<li class="${tone}">${escapeHtml(text)}</li>`)
    .join("");
}

/**
 * Fills the inspector for `entry` (the blank state for null). Answers which
 * preview the inspector still needs ("source", "result" or null).
 */
export function renderInspector({ state, els }, entry) {
  if (!entry) {
    renderBlankInspector(els);
    return null;
  }
  if (state.active === null) state.active = entry.id;
  els.previewName.textContent = entry.name;
  renderSettings(els, entry);
  renderFacts(els, entry);
  els.previewTabs.hidden = !entry.outputPath;
  for (const tab of els.previewTabs.querySelectorAll("[data-mode]")) {
    tab.classList.toggle("active", tab.dataset.mode === state.previewMode);
  }
  const { picture, need } = pictureOf(entry, state.previewMode);
  renderPicture(els, picture);
  renderChecks(els, entry);
  return need;
}

function renderSummary({ state, els }) {
  const counts = countStates(state.files);
  els.count.textContent = countText(state.files.length);
  els.ready.textContent = String(counts.ready);
  els.review.textContent = String(counts.review);
  els.issue.textContent = String(counts.issue);
}

function renderTable({ state, els }) {
  const visible = state.files.filter((entry) => matchesFilter(entry, state.filter));
  els.rows.innerHTML = visible
    .map((entry) =>
      renderRow(entry, { active: entry.id === state.active, selected: state.selected.has(entry.id) }),
    )
    .join("");
  els.empty.hidden = visible.length > 0;
  els.selectedCount.textContent = String(state.selected.size);
  els.selection.hidden = state.selected.size === 0;
  els.selectAll.checked = visible.length > 0 && visible.every((entry) => state.selected.has(entry.id));
}

/** Full render; answers the inspector's preview need like `renderInspector`. */
export function render(app) {
  const { state, els } = app;
  const hasFiles = state.files.length > 0;
  els.summary.hidden = !hasFiles;
  els.grid.hidden = !hasFiles;
  els.footer.hidden = !hasFiles;
  if (!hasFiles) {
    renderInspector(app, null);
    renderOutputText(app);
    return null;
  }
  if (!activeEntry(state)) state.active = state.files[0].id;
  renderSummary(app);
  renderSummaryLine(app);
  renderTable(app);
  const need = renderInspector(app, activeEntry(state));
  renderOutputText(app);
  return need;
}

/** The drop zone's loading state: on with a line of text, or off (`line` null). */
export function setLoading({ els }, line) {
  const on = line !== null;
  els.dropTitle.textContent = on ? DROP_TEXT.loading : DROP_TEXT.idle[0];
  els.dropLine.textContent = on ? line : DROP_TEXT.idle[1];
  els.filesBtn.disabled = on;
  els.folderBtn.disabled = on;
  els.drop.classList.toggle("loading", on);
}
