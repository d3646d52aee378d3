// The batch model: texture entries, their derived facts, states, filters and
// labels. Plain functions over plain data, no page access.

import { DISPLAYABLE_EXTS, ENTRY_DEFAULTS, TYPES } from "./options.js";
import { detectTypeFromName } from "./naming.js";

export { detectTypeFromName };

const TYPE_LABELS = new Map(TYPES);

export function typeLabel(type) {
  return TYPE_LABELS.get(type) ?? String(type);
}

export function isPowerOfTwo(n) {
  if (!Number.isSafeInteger(n) || n <= 0) return false;
  let rest = n;
  while (rest % 2 === 0) rest /= 2;
  return rest === 1;
}

const SIZE_UNITS = ["B", "KB", "MB", "GB"];

export function formatSize(bytes) {
  let value = Number(bytes) || 0;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const number = unit === 0 ? String(Math.round(value)) : value.toFixed(1);
  return `${number} ${SIZE_UNITS[unit]}`;
}

/** Lower-case text after the last dot, or the whole name when it has none. */
export function extOf(name) {
  const text = String(name);
  const dot = text.lastIndexOf(".");
  return (dot === -1 ? text : text.slice(dot + 1)).toLowerCase();
}

export function isDisplayable(ext) {
  return DISPLAYABLE_EXTS.includes(ext);
}

export function newId(cryptoApi = globalThis.crypto) {
  if (cryptoApi && typeof cryptoApi.randomUUID === "function") return cryptoApi.randomUUID();
  return `${Date.now()}${Math.random()}`;
}

const known = (n) => typeof n === "number" && Number.isFinite(n) && n > 0;

/** Power-of-two and 4K facts of a pair of dimensions (unknown or 0 counts as unknown). */
export function dimensionFacts(w, h) {
  if (!known(w) || !known(h)) return { p2: null, large: false };
  return { p2: isPowerOfTwo(w) && isPowerOfTwo(h), large: Math.max(w, h) >= 4096 };
}

export function refreshReview(entry) {
  entry.review = entry.type === "unclassified" || entry.p2 === false || entry.large === true;
}

function baseEntry({ path, name, relativePath, ext, size, url, w, h, alpha }) {
  const entry = {
    id: newId(),
    path,
    name,
    relativePath,
    ext,
    size,
    url,
    w,
    h,
    alpha,
    normalHint: false,
    ...detectTypeFromName(name),
    ...dimensionFacts(w, h),
    review: false,
    status: "pending",
    previewLoading: false,
    previewError: false,
    outputPath: null,
    outputPreviewUrl: null,
    outputPreviewLoading: false,
    outputPreviewError: false,
    ...ENTRY_DEFAULTS,
  };
  refreshReview(entry);
  return entry;
}

const orNull = (v) => (v === undefined ? null : v);

/** Entry for a `ScannedTexture`; `toUrl` turns a path into a URL the page can load. */
export function entryFromScan(record, toUrl) {
  const usable = (n) => (known(n) ? n : null);
  const w = usable(record.width);
  const h = usable(record.height);
  const both = w !== null && h !== null;
  return baseEntry({
    path: record.path,
    name: record.name,
    relativePath: record.relativePath || record.name,
    ext: record.ext,
    size: record.size,
    url: isDisplayable(record.ext) ? toUrl(record.path) : null,
    w: both ? w : null,
    h: both ? h : null,
    alpha: orNull(record.hasAlpha),
  });
}

/** Entry for a file the browser handed over; `url` is its object URL when displayable. */
export function entryFromFile(file, makeUrl) {
  const ext = extOf(file.name);
  return baseEntry({
    path: null,
    name: file.name,
    relativePath: file.webkitRelativePath || file.name,
    ext,
    size: file.size,
    url: isDisplayable(ext) ? makeUrl(file) : null,
    w: null,
    h: null,
    alpha: null,
  });
}

export function duplicateKey(entry) {
  return `${entry.path ?? entry.relativePath}|${entry.size}`;
}

export function recordKey(record) {
  return `${record.path}|${record.size}`;
}

/** The records of a scan whose key no entry of the batch holds yet. */
export function newRecords(files, records) {
  const held = new Set(files.map(duplicateKey));
  return records.filter((record) => !held.has(recordKey(record)));
}

export function redetectType(entry) {
  Object.assign(entry, detectTypeFromName(entry.name));
  if (entry.type === "unclassified" && entry.normalHint) {
    entry.type = "normal";
    entry.confidence = "medium";
  }
  refreshReview(entry);
}

/** Folds a probe's result ({ width, height, alpha, normal }) into an entry. */
export function foldProbe(entry, probe) {
  if (known(probe.width) && known(probe.height)) {
    entry.w = probe.width;
    entry.h = probe.height;
    Object.assign(entry, dimensionFacts(probe.width, probe.height));
  }
  if (probe.alpha !== null && probe.alpha !== undefined) entry.alpha = probe.alpha;
  entry.normalHint = Boolean(probe.normal);
  if (entry.type === "unclassified" && probe.normal) {
    entry.type = "normal";
    entry.confidence = "medium";
  }
  refreshReview(entry);
}

/** Runs `probePixels` on the entry's image and folds the answer in. */
export async function applyProbe(entry, probePixels) {
  if (!entry.url) {
    refreshReview(entry);
    return;
  }
  foldProbe(entry, await probePixels(entry.url));
}

export function setType(entry, type) {
  entry.type = type;
  refreshReview(entry);
}

export function resolvedAlpha(entry) {
  if (entry.alphaMode === "yes") return true;
  if (entry.alphaMode === "no") return false;
  return entry.alpha ?? null;
}

export function entryState(entry) {
  if (entry.status === "converted") return "converted";
  if (entry.status === "failed") return "issue";
  return entry.review ? "review" : "ready";
}

const FILTER_TESTS = {
  all: () => true,
  ready: (e) => entryState(e) === "ready",
  review: (e) => entryState(e) === "review",
  issue: (e) => entryState(e) === "issue",
  alpha: (e) => resolvedAlpha(e) === true,
  "no-alpha": (e) => resolvedAlpha(e) === false,
  diffuse: (e) => e.type === "diffuse",
  normal: (e) => e.type === "normal",
  specular: (e) => e.type === "specular",
  emissive: (e) => e.type === "emissive",
  converted: (e) => e.status === "converted",
  failed: (e) => e.status === "failed",
};

export function matchesFilter(entry, filter) {
  const test = FILTER_TESTS[filter];
  return test ? test(entry) : false;
}

export function countStates(files) {
  const counts = { ready: 0, review: 0, issue: 0 };
  for (const entry of files) {
    const state = entryState(entry);
    if (state in counts) counts[state] += 1;
  }
  return counts;
}

export function compressionLabel(entry) {
  if (entry.compression === "bc1") return "DXT1 / BC1 (manual)";
  if (entry.compression === "bc3") return "DXT5 / BC3 (manual)";
  const alpha = resolvedAlpha(entry);
  if (alpha === false) return "DXT1 / BC1 automatically";
  if (alpha === true) return "DXT5 / BC3 automatically";
  return "DXT5 / BC3 safe default";
}

/** The `TextureInput` record sent to `convert_textures`. */
export function textureInput(entry) {
  return {
    path: entry.path,
    type: entry.type,
    hasAlpha: resolvedAlpha(entry),
    resolution: entry.resolution,
    customWidth: entry.customWidth,
    customHeight: entry.customHeight,
    compression: entry.compression,
  };
}

/**
 * Marks the entries that were sent by the `ConvertReport`: converted ones take
 * their output path, failed ones fail, skipped ones keep their status.
 */
export function applyReport(sent, report) {
  const converted = new Set(report.converted ?? []);
  const failed = new Set(report.failed ?? []);
  const outputs = new Map((report.outputs ?? []).map((o) => [o.source, o.output]));
  for (const entry of sent) {
    if (converted.has(entry.path)) {
      entry.status = "converted";
      if (outputs.has(entry.path)) {
        entry.outputPath = outputs.get(entry.path);
        entry.outputPreviewUrl = null;
      }
    } else if (failed.has(entry.path)) {
      entry.status = "failed";
    }
  }
}

/** A committed custom width or height: 0, empty or not a number gives 1024, below 4 gives 4. */
export function parseCustomDimension(text) {
  const trimmed = String(text ?? "").trim();
  const value = Number(trimmed);
  if (trimmed === "" || !Number.isFinite(value) || value === 0) return 1024;
  return value < 4 ? 4 : value;
}
