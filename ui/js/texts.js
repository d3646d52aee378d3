// What the page says about the batch and its entries: badges, facts, the
// checks list and the status lines. Pure functions returning text and tone.

import { compressionLabel, entryState, resolvedAlpha, typeLabel } from "./model.js";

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

/** The five lines of the inspector's FiveM Check box. */
export function checksFor(entry) {
  return [
    dimensionCheck(entry),
    entry.large
      ? { text: "! 4K texture — higher memory use", tone: "warn" }
      : { text: "✓ Resolution looks good", tone: "good" },
    entry.type === "unclassified"
      ? { text: "! Texture type needs review", tone: "warn" }
      : { text: `✓ ${typeLabel(entry.type)} type assigned`, tone: "good" },
    { text: `✓ ${compressionLabel(entry)}`, tone: "good" },
    { text: "✓ Mipmaps generated automatically", tone: "good" },
  ];
}

export function summaryLineText({ loadDone, loadTotal }) {
  return loadTotal > 0 && loadDone < loadTotal
    ? `Checking previews ${loadDone}/${loadTotal}… You can already use the batch.`
    : "Ready to review and convert.";
}

export function outputText(mode, customOutputDir) {
  if (mode === "same") return "Same folder as each source texture · Keep original names";
  if (mode === "custom") {
    return customOutputDir ? `Chosen folder: ${customOutputDir}` : "Choose an output folder";
  }
  return "DDS Output folder beside source · Keep original names";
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
