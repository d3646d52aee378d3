// What the page says about the batch and its entries: badges, facts, the
// checks list and the status lines. Pure functions returning text and tone.

import { compressionLabel, entryState, formatSize, resolvedAlpha, typeLabel } from "./model.js";

const MARKUP_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (ch) => MARKUP_ESCAPES[ch]);
}

export function countText(n) {
  return `${n} ${n === 1 ? "texture" : "textures"}`;
}

const known = (n) => typeof n === "number" && n > 0;

/** "1024×512" in the table, "1024 × 512" in the inspector, or "Unknown". */
export function dimensionsText(entry, separator) {
  return known(entry.w) && known(entry.h) ? `${entry.w}${separator}${entry.h}` : "Unknown";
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
  if (entry.p2 === false) return { text: "! Resize", tone: "warn" };
  if (entry.large) return { text: "! 4K", tone: "warn" };
  if (entry.p2 === true) return { text: "✓ Ready", tone: "good" };
  return { text: "? Check", tone: "blue" };
}

const STATUS_BADGES = {
  ready: { text: "Ready", tone: "good" },
  review: { text: "Review", tone: "warn" },
  converted: { text: "Converted", tone: "good" },
  issue: { text: "Issue", tone: "bad" },
};

export function statusBadge(entry) {
  return STATUS_BADGES[entryState(entry)];
}

function dimensionCheck(entry) {
  if (entry.p2 === true) return { text: "✓ Power-of-two dimensions", tone: "good" };
  if (entry.p2 === false) return { text: "! Not power-of-two — resize available", tone: "warn" };
  return { text: "• Dimensions unavailable", tone: "plain" };
}

function resolutionCheck(entry) {
  if (entry.large) return { text: "! 4K texture — higher memory use", tone: "warn" };
  // A texture the engine could not convert has not shown that its size is fine.
  if (entry.status === "failed") return { text: "• Resolution not confirmed", tone: "plain" };
  return { text: "✓ Resolution looks good", tone: "good" };
}

/** "Conversion failed: {reason}" for a failed texture ("Conversion failed" when no reason came). */
export function failureSentence(entry) {
  return entry.failure ? `Conversion failed: ${entry.failure}` : "Conversion failed";
}

/**
 * The lines of the inspector's FiveM Check box: a failed texture's reason
 * first, then the five checks, then its folder's budget when known
 * (`folder`: { graphicsBytes, over }).
 */
export function checksFor(entry, folder = null) {
  const failed = entry.status === "failed" ? [{ text: `✕ ${failureSentence(entry)}`, tone: "bad" }] : [];
  return [
    ...failed,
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

function modeText(mode, customOutputDir) {
  if (mode === "same") return "Same folder as each source texture · Keep original names";
  if (mode === "custom") {
    return customOutputDir ? `Chosen folder: ${customOutputDir}` : "Choose an output folder";
  }
  return "DDS Output folder beside source · Keep original names";
}

/** The footer's output description; with a selection it says how many textures will be converted. */
export function outputText(mode, customOutputDir, selectedCount = 0) {
  const base = modeText(mode, customOutputDir);
  if (selectedCount === 0) return base;
  return `${base} · Converts the ${selectedCount} selected ${selectedCount === 1 ? "texture" : "textures"}`;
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

/** A row's tooltip: why it failed, or where its DDS went; null otherwise. */
export function rowTitle(entry) {
  if (entry.status === "failed") return failureSentence(entry);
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
