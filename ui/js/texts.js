// What the page says about the batch and its entries: badges, facts, the
// checks list and the status lines. Pure functions returning text and tone.

import { compressionLabel, entryState, formatSize, resolvedAlpha, shortenedReason, typeLabel } from "./model.js";

const MARKUP_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (ch) => MARKUP_ESCAPES[ch]);
}

/** Characters kept at the end of a name cut in the middle: its extension and the part before it that tells names apart. */
function tailLength(chars) {
  const dot = chars.lastIndexOf(".");
  const ext = dot > 0 ? chars.length - dot : 0;
  return Math.max(12, ext + 9);
}

/**
 * Markup of a text that is cut in the middle when it does not fit (see .mid
 * in the style sheet): the start gives way with an ellipsis, the end stays.
 * The text itself is whole in the markup (copying or reading it gives all of
 * it); `extraClass` and `title` go on the outer element.
 */
export function middleMarkup(text, { tag = "span", extraClass = "", title = null, tail: kept = null } = {}) {
  const chars = Array.from(String(text));
  const tail = kept ?? tailLength(chars);
  const cls = `mid${extraClass ? ` ${extraClass}` : ""}`;
  const titleAttr = title === null ? "" : ` title="${escapeHtml(title)}"`;
  const whole = tail <= 0 || chars.length <= tail + (kept === null ? 3 : 0);
  const head = whole ? chars.join("") : chars.slice(0, chars.length - tail).join("");
  const rest = whole ? "" : chars.slice(chars.length - tail).join("");
  const tailMarkup = rest ? `<span class="midTail">${escapeHtml(rest)}</span>` : "";
  return `<${tag} class="${cls}"${titleAttr}><span class="midHead">${escapeHtml(head)}</span>${tailMarkup}</${tag}>`;
}

/** Markup of a folder's name cut in the middle: its last folder stays whole. */
export function folderMarkup(folder, options = {}) {
  const chars = Array.from(String(folder));
  const cut = Math.max(chars.lastIndexOf("/"), chars.lastIndexOf("\\"));
  return middleMarkup(folder, { ...options, tail: cut > 0 ? chars.length - cut : 0 });
}

export function countText(n) {
  return `${n} ${n === 1 ? "texture" : "textures"}`;
}

const known = (n) => typeof n === "number" && n > 0;

/** "1024×512" in the table, "1024 × 512" in the inspector, or "Unknown". */
export function dimensionsText(entry, separator) {
  return known(entry.w) && known(entry.h) ? `${entry.w}${separator}${entry.h}` : "Unknown";
}

/**
 * The size the conversion will write when it differs from the source's:
 * { from: "2048×2048", to: "1024×1024" } (with `separator` between the
 * sides), or null when the size is kept or unknown. `cost` is the entry's
 * output cost (costs.js).
 */
export function targetText(entry, cost, separator) {
  if (!cost || !known(entry.w) || !known(entry.h)) return null;
  if (cost.width === entry.w && cost.height === entry.h) return null;
  return { from: `${entry.w}${separator}${entry.h}`, to: `${cost.width}${separator}${cost.height}` };
}

export function alphaCellText(entry) {
  const alpha = resolvedAlpha(entry);
  return alpha === true ? "Yes" : alpha === false ? "No" : "Auto";
}

export function alphaFactText(entry) {
  const alpha = resolvedAlpha(entry);
  return alpha === true ? "Yes" : alpha === false ? "No" : "Auto detect";
}

export function typeFactText(entry) {
  return typeLabel(entry.type) + (entry.confidence === "medium" ? " ?" : "");
}

/** The FiveM check badge of a row: { text, tone }. */
export function fivemBadge(entry) {
  // Nothing can be told of a file whose pixels cannot be read, whatever its header says.
  if (entry.unreadable) return { text: "✗ Unreadable", tone: "bad" };
  if (entry.p2 === false) return { text: "! Resize", tone: "warn" };
  if (entry.large) return { text: "! 4K", tone: "warn" };
  if (entry.p2 === true) return { text: "✓ Ready", tone: "good" };
  return { text: "? Check", tone: "blue" };
}

const STATUS_BADGES = {
  ready: { text: "Ready", tone: "good" },
  review: { text: "Review", tone: "warn" },
  converted: { text: "Converted", tone: "good" },
  uptodate: { text: "Up to date", tone: "good" },
  issue: { text: "Issue", tone: "bad" },
};

export function statusBadge(entry) {
  const state = entryState(entry);
  if (state === "issue" && entry.status !== "failed") return { text: "Unreadable", tone: "bad" };
  return STATUS_BADGES[state];
}

/**
 * What is wrong with an entry, for its row's second line and the top of the
 * inspector: { title, text } with paths shortened to what the user dropped,
 * or null when nothing is.
 */
export function problemOf(entry) {
  if (entry.status === "failed") {
    return { title: "Conversion failed", text: entry.failure ? shortenedReason(entry, entry.failure) : "No reason was given." };
  }
  if (entry.unreadable && entry.status !== "converted") {
    return { title: "Unreadable", text: shortenedReason(entry, entry.unreadable) };
  }
  return null;
}

function dimensionCheck(entry) {
  if (entry.p2 === true) return { text: "✓ Power-of-two dimensions", tone: "good" };
  if (entry.p2 === false) return { text: "! Not power-of-two — resize available", tone: "warn" };
  return { text: "• Dimensions unavailable", tone: "plain" };
}

function resolutionCheck(entry) {
  if (entry.large) return { text: "! 4K texture — higher memory use", tone: "warn" };
  // A texture the engine could not convert or read has not shown that its size is fine.
  if (entry.status === "failed" || problemOf(entry)) return { text: "• Resolution not confirmed", tone: "plain" };
  return { text: "✓ Resolution looks good", tone: "good" };
}

/** "Conversion failed: {reason}" for a failed texture ("Conversion failed" when no reason came). */
export function failureSentence(entry) {
  return entry.failure ? `Conversion failed: ${entry.failure}` : "Conversion failed";
}

/**
 * The lines of the inspector's FiveM Check box: the five checks, then its
 * folder's budget when known (`folder`: { graphicsBytes, over }). Why a
 * texture failed or cannot be read is said above, at the inspector's top.
 */
export function checksFor(entry, folder = null) {
  return [
    dimensionCheck(entry),
    resolutionCheck(entry),
    entry.type === "unclassified"
      ? { text: "! Texture type needs review", tone: "warn" }
      : { text: `✓ ${typeLabel(entry.type)} type assigned`, tone: "good" },
    { text: `✓ ${compressionLabel(entry)}`, tone: "good" },
    { text: "✓ Mipmaps generated automatically", tone: "good" },
    ...(folder ? [budgetCheck(folder)] : []),
  ];
}

function budgetCheck(folder) {
  const size = formatSize(folder.graphicsBytes);
  return folder.over
    ? { text: `! Folder over 16 MiB — ${size} of graphics in FiveM`, tone: "warn" }
    : { text: `✓ Folder within 16 MiB — ${size} of graphics`, tone: "good" };
}

export function summaryLineText({ loadDone, loadTotal }) {
  return loadTotal > 0 && loadDone < loadTotal
    ? `Checking previews ${loadDone}/${loadTotal}… You can already use the batch.`
    : "Ready to review and convert.";
}

/** The footer's output description. */
export function outputText(mode, customOutputDir) {
  if (mode === "same") return "Same folder as each source texture · Keep original names";
  if (mode === "custom") {
    return customOutputDir ? `Chosen folder: ${customOutputDir}` : "Choose an output folder";
  }
  return "DDS Output folder beside source · Keep original names";
}

const textures = (n) => `${n} ${n === 1 ? "texture" : "textures"}`;

/**
 * What Convert will take, beside its button: the `selected` textures (`hidden`
 * of them not listed), or `taken` of the batch's `total`, of which `shown`
 * are listed; `unreadable` and `upToDate` say what it leaves out.
 */
export function convertScopeText({ total, selected, shown, hidden, taken = total, unreadable = 0, upToDate = 0 }) {
  if (selected > 0) return `Converts the ${textures(selected)} selected${hidden > 0 ? ` (${hidden} not shown)` : ""}`;
  const notes = [];
  if (unreadable > 0) notes.push(`${unreadable} unreadable`);
  if (upToDate > 0) notes.push(`${upToDate} up to date`);
  if (taken === 0) return `Nothing to convert${notes.length ? ` (${notes.join(" · ")})` : ""}`;
  if (shown < total) notes.push(`${shown} shown`);
  let all;
  if (taken < total) all = `Converts ${taken} of ${total} textures`;
  else all = total === 1 ? "Converts 1 texture" : `Converts all ${total} textures`;
  return notes.length ? `${all} (${notes.join(" · ")})` : all;
}

/** The text of an empty table: what hides every texture. */
export function noMatchText(search, filter) {
  const words = String(search ?? "").trim();
  if (!words) return "No textures match this filter.";
  return filter === "all" ? `No textures match “${words}”.` : `No textures match “${words}” under this filter.`;
}

/** " · 3 hidden by the filter" beside the selection count, or "" when none is hidden. */
export function hiddenSelectionText(hidden) {
  return hidden > 0 ? ` · ${hidden} hidden by the filter` : "";
}

/** "2 folders over 16 MiB" for the summary chip. */
export function overBudgetText(count) {
  return `${count} ${count === 1 ? "folder" : "folders"} over 16 MiB`;
}

/** "DDS data 84.0 MB in 3 folders" beside the summary. */
export function batchBytesText(bytes, folderCount) {
  return `DDS data ${formatSize(bytes)} in ${folderCount} ${folderCount === 1 ? "folder" : "folders"}`;
}

const fileName = (path) => String(path).split(/[\\/]/).pop();

/**
 * What converting it now would write when that is not its result's own name
 * (under "Create a Copy" a numbered copy): "writes body_d_1.dds (body_d.dds is
 * taken)"; null otherwise or while it is up to date.
 */
export function copyNote(entry) {
  const plan = entry.plan;
  if (!plan || plan.upToDate || !plan.writes || !plan.target || plan.writes === plan.target) return null;
  return `writes ${fileName(plan.writes)} (${fileName(plan.target)} is taken)`;
}

/** A row's tooltip: why it failed or cannot be read, or where its DDS went; null otherwise. */
export function rowTitle(entry) {
  if (entry.status === "failed") return failureSentence(entry);
  if (entry.unreadable && entry.status !== "converted") return `Unreadable: ${entry.unreadable}`;
  if (entry.status === "converted" && entry.output) return `Output: ${entry.output.path}`;
  return null;
}

function ownSizeText(e) {
  if (e.resolution === "custom") return `size ${e.customWidth}×${e.customHeight}`;
  if (e.resolution.startsWith("max")) return `size up to ${e.resolution.slice(3)}`;
  return `size ${e.resolution}`;
}

const OWN_SETTING_TEXTS = {
  resolution: ownSizeText,
  compression: (e) => `compression ${e.compression.toUpperCase()}`,
  alphaMode: (e) => `alpha ${e.alphaMode === "yes" ? "yes" : e.alphaMode === "no" ? "no" : e.alphaMode}`,
  mips: (e) => `mipmaps ${e.mips}`,
};

/** "Own settings: size 1024, compression BC3" for the marker of a row. */
export function ownSettingsText(entry, own) {
  return `Own settings: ${own.map(([field]) => OWN_SETTING_TEXTS[field](entry)).join(", ")}`;
}

/** The size of a texture's DDS output as the table shows it, or "—" when unknown. */
export function outputSizeText(cost) {
  return cost ? formatSize(cost.bytes) : "—";
}

/** The DDS result's format fact: "DDS · DXT1 / BC1". */
export function resultFormatText(output) {
  return output.label ? `DDS · ${output.label}` : "DDS";
}

/** The text inside a preview stage that has no picture to show. */
export function blankPreviewText(loading, error) {
  if (loading) return "Loading preview…";
  return error ? "Preview unavailable for this texture." : "Loading preview…";
}

export function addedText(count) {
  return `${count} textures added.`;
}

export function updatedText(count) {
  return `Updated ${count} selected ${count === 1 ? "texture" : "textures"}.`;
}

export function convertingText(count) {
  return `CONVERTING ${count}…`;
}

export function errorText(error) {
  if (typeof error === "string") return error;
  if (error && typeof error.message === "string") return error.message;
  return String(error);
}
