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

// Binary units, as FiveM and the command line name them ("16 MiB").
const SIZE_UNITS = ["B", "KiB", "MiB", "GiB"];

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

const picture = (url = null) => ({ url, loading: false, error: false });

function baseEntry({ path, name, relativePath, ext, size, url, w, h, alpha, folder, folderLabel, shownBase = "" }) {
  const entry = {
    id: newId(),
    path,
    name,
    relativePath,
    /** The folder that holds the file (its dictionary), and how the page names it. */
    folder,
    folderLabel,
    /** What a path in a message loses to start where the user's drop did ("/home/me/mods/"). */
    shownBase,
    ext,
    size,
    /** The full-size image the page can show (inspector, pixel probe). */
    url,
    /** The row's small picture, and the inspector's two pictures by preview mode. */
    thumb: picture(),
    pictures: { original: picture(url), converted: picture() },
    w,
    h,
    alpha,
    /** Who said what `alpha` holds: "header", "probe" or "pixels" (the file's own pixels, final). */
    alphaFrom: "header",
    normalHint: false,
    ...detectTypeFromName(name),
    ...dimensionFacts(w, h),
    review: false,
    status: "pending",
    /** Why the last conversion failed, in the user's words, or null. */
    failure: null,
    /** Why its pixels cannot be read (truncated, empty, corrupt), found before any conversion, or null. */
    unreadable: size === 0 ? EMPTY_FILE : null,
    /** The DDS file of the last successful conversion: { path, label, width, height, fileBytes }, or null. */
    output: null,
    ...ENTRY_DEFAULTS,
  };
  refreshReview(entry);
  return entry;
}

const orNull = (v) => (v === undefined ? null : v);

const EMPTY_FILE = "The file is empty.";

/** How a preview or thumbnail that the engine could not make begins: the rest is why. */
export const ENGINE_UNREADABLE = "The engine could not read this file: ";

/**
 * Takes what a failed thumbnail or preview said: when the engine ran and could
 * not read the file, the texture is unreadable, and its words say why. Other
 * failures (a missing engine, a file gone) say nothing of the pixels.
 */
export function noteUnreadable(entry, message) {
  if (!String(message).startsWith(ENGINE_UNREADABLE) || entry.unreadable) return;
  entry.unreadable = String(message).slice(ENGINE_UNREADABLE.length) || "The engine could not read it.";
}

/** The page itself could not decode an image it should show: unreadable when nothing else could read it either. */
export function noteUndecodable(entry) {
  if (entry.unreadable) return;
  if (!entry.path) entry.unreadable = "The browser cannot decode this image.";
  else if (!(entry.w > 0 && entry.h > 0)) entry.unreadable = "Its pixels cannot be decoded.";
}

/** The folder part of a path (either kind of separator), or "" for a bare name. */
export function folderOf(path) {
  const text = String(path ?? "");
  const cut = Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\"));
  if (cut === -1) return "";
  return cut === 0 ? text[0] : text.slice(0, cut);
}

const SEPARATORS = /[\\/]/;

function lastSegment(path) {
  const parts = String(path).split(SEPARATORS).filter(Boolean);
  return parts.at(-1) ?? "";
}

/**
 * The folder of a scanned file as the user knows it: the name of the folder
 * that was dropped and the folders below it ("car/stream"), or for a file
 * dropped on its own the name of its folder. Separators as in the path.
 */
export function shownFolder(path, relativePath) {
  const text = String(path ?? "");
  const relative = String(relativePath ?? "");
  const cut = text.length - relative.length - 1;
  const below = relative && text.endsWith(relative) && cut >= 0 && SEPARATORS.test(text[cut]);
  if (!below) return lastSegment(folderOf(text));
  const root = lastSegment(text.slice(0, cut)) || text.slice(0, cut + 1);
  const inner = folderOf(relative);
  return inner ? `${root}${text[cut]}${inner}` : root;
}

/** The start of `path` before its shown folder ("/home/me/mods/" of "/home/me/mods/car/a.png" shown as "car"). */
function shownBaseOf(path, folderLabel, name) {
  const text = String(path ?? "");
  if (!folderLabel || folderLabel === "/" || text.length < folderLabel.length + String(name).length + 1) return "";
  const tail = text.slice(text.length - String(name).length - 1 - folderLabel.length);
  return tail.startsWith(folderLabel) ? text.slice(0, text.length - tail.length) : "";
}

/**
 * A message about an entry with its paths shortened to the part the user
 * dropped: the entry's own path at its start goes ("…/a.png: bad PNG" says
 * "bad PNG"), and other paths below the drop start at its folder.
 */
export function shortenedReason(entry, text) {
  let message = String(text ?? "");
  if (entry.path && message.startsWith(`${entry.path}: `)) message = message.slice(entry.path.length + 2);
  if (entry.shownBase) message = message.split(entry.shownBase).join("");
  return message;
}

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
    folder: folderOf(record.path),
    folderLabel: shownFolder(record.path, record.relativePath || record.name),
    shownBase: shownBaseOf(record.path, shownFolder(record.path, record.relativePath || record.name), record.name),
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
  const relativePath = file.webkitRelativePath || file.name;
  return baseEntry({
    path: null,
    name: file.name,
    relativePath,
    folder: folderOf(relativePath),
    folderLabel: folderOf(relativePath),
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
  if (probe.alpha !== null && probe.alpha !== undefined && entry.alphaFrom !== "pixels") {
    entry.alpha = probe.alpha;
    entry.alphaFrom = "probe";
  }
  entry.normalHint = Boolean(probe.normal);
  if (entry.type === "unclassified" && probe.normal) {
    entry.type = "normal";
    entry.confidence = "medium";
  }
  refreshReview(entry);
}

/** Runs `probePixels` on the entry's image and folds the answer in; answers the probe's result (null without an image). */
export async function applyProbe(entry, probePixels) {
  if (!entry.url) {
    refreshReview(entry);
    return null;
  }
  const result = await probePixels(entry.url);
  foldProbe(entry, result);
  return result;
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

/** What of an entry's own settings its output plan was made with (outputs.js): changed since, its result is not the one wanted. */
export function settingsKey(entry) {
  return [entry.resolution, entry.customWidth, entry.customHeight, entry.compression, entry.alphaMode, entry.mips, entry.type].join("|");
}

/** Whether the entry's result is there and newer than its source, as planned, its settings unchanged since. */
export function isUpToDate(entry) {
  return Boolean(entry.plan?.upToDate) && entry.plan.settings === settingsKey(entry) && entry.status !== "failed";
}

export function entryState(entry) {
  if (entry.status === "converted") return "converted";
  if (entry.status === "failed" || entry.unreadable) return "issue";
  if (isUpToDate(entry)) return "uptodate";
  return entry.review ? "review" : "ready";
}

/**
 * The filter tests; `overFolders` (a set of folders whose graphics size is
 * over the dictionary limit) serves the chip-only key `budget`.
 */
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
  budget: (e, overFolders) => Boolean(overFolders?.has(e.folder)),
};

export function matchesFilter(entry, filter, overFolders = null) {
  const test = FILTER_TESTS[filter];
  return test ? test(entry, overFolders) : false;
}

/** The words of a search text, lower case; an entry matches when its name or folders hold every one. */
export function searchWords(text) {
  return String(text ?? "").toLowerCase().split(/\s+/).filter(Boolean);
}

export function matchesSearch(entry, words) {
  if (words.length === 0) return true;
  const haystack = `${entry.folderLabel}\n${entry.relativePath}\n${entry.name}`.toLowerCase();
  return words.every((word) => haystack.includes(word));
}

/** The settings of an entry that differ from the defaults: [[field, value]]. */
export function ownSettings(entry) {
  const own = [];
  if (entry.resolution !== ENTRY_DEFAULTS.resolution) own.push(["resolution", entry.resolution]);
  if (entry.compression !== ENTRY_DEFAULTS.compression) own.push(["compression", entry.compression]);
  if (entry.alphaMode !== ENTRY_DEFAULTS.alphaMode) own.push(["alphaMode", entry.alphaMode]);
  if (entry.mips !== ENTRY_DEFAULTS.mips) own.push(["mips", entry.mips]);
  return own;
}

/**
 * Folds the file's own pixels ({ width, height, hasAlpha } of `inspect_textures`)
 * into an entry: a known answer on transparency is final.
 */
export function foldPixels(entry, facts) {
  if (facts?.hasAlpha === true || facts?.hasAlpha === false) {
    entry.alpha = facts.hasAlpha;
    entry.alphaFrom = "pixels";
  }
}

/** Whether an entry's transparency should be asked of its pixels: the header did not say "none". */
export function wantsPixelCheck(entry) {
  return Boolean(entry.path) && entry.alphaFrom === "header" && entry.alpha !== false;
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
    mips: entry.mips ?? "auto",
  };
}

/** A committed custom width or height: 0, empty or not a number gives 1024, below 4 gives 4. */
export function parseCustomDimension(text) {
  const trimmed = String(text ?? "").trim();
  const value = Number(trimmed);
  if (trimmed === "" || !Number.isFinite(value) || value === 0) return 1024;
  return value < 4 ? 4 : value;
}
