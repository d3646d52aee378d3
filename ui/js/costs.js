// What each texture will cost once converted, and what FiveM will count for
// each folder: a folder of sources becomes one texture dictionary, flagged
// when its graphics size is over the limit. Plain functions over entries.

import {
  DICTIONARY_LIMIT, blockFormat, fitUnderLimit, graphicsBytes, targetSize, textureBytes,
} from "./budget.js";
import { SQUARE_PRESETS } from "./options.js";
import { resolvedAlpha } from "./model.js";

/** Bytes of a DDS file's header: the file is this plus the texture data. */
export const DDS_HEADER_BYTES = 128;

/** The size the engine will write for an entry under its settings, or null when unknown. */
function entryTarget(entry) {
  return targetSize(entry.w, entry.h, entry);
}

function entryFormat(entry) {
  return blockFormat(entry.compression, resolvedAlpha(entry));
}

/** { width, height, format, bytes } of an entry's output, or null when its size is unknown. */
export function entryCost(entry) {
  const target = entryTarget(entry);
  if (!target) return null;
  const format = entryFormat(entry);
  return { width: target.width, height: target.height, format, bytes: textureBytes(target.width, target.height, format) };
}

/**
 * The budget of a batch: per folder { folder, textures, bytes, graphicsBytes,
 * over }, and the batch's bytes. `cache` (a Map kept by the caller) keeps each
 * folder's graphics size while its textures' sizes stay the same. Past
 * `deadline` (a performance.now() time) a folder that changed keeps its last
 * graphics size and `pending` is true: the caller works out the rest in the
 * next frame, so that one change to thousands of textures does not hold up
 * the frame that shows it.
 */
export function batchBudget(files, cache = new Map(), { deadline = Infinity } = {}) {
  const byFolder = new Map();
  const costs = new Map();
  let bytes = 0;
  for (const entry of files) {
    const cost = entryCost(entry);
    costs.set(entry.id, cost);
    let folder = byFolder.get(entry.folder);
    if (!folder) {
      folder = { folder: entry.folder, textures: 0, sizes: [] };
      byFolder.set(entry.folder, folder);
    }
    folder.textures += 1;
    if (cost) {
      folder.sizes.push(cost.bytes);
      bytes += cost.bytes;
    }
  }
  const folders = new Map();
  let pending = false;
  for (const { folder, textures, sizes } of byFolder.values()) {
    const key = sizes.join(",");
    let graphics = cache.get(folder);
    if (graphics && graphics.key !== key && performance.now() > deadline) {
      pending = true;
    } else if (!graphics || graphics.key !== key) {
      graphics = { key, bytes: graphicsBytes(sizes) };
      cache.set(folder, graphics);
    }
    const folderBytes = sizes.reduce((sum, n) => sum + n, 0);
    folders.set(folder, {
      folder, textures, bytes: folderBytes, graphicsBytes: graphics.bytes, over: graphics.bytes > DICTIONARY_LIMIT,
    });
  }
  for (const folder of cache.keys()) if (!folders.has(folder)) cache.delete(folder);
  const overFolders = new Set([...folders.values()].filter((f) => f.over).map((f) => f.folder));
  return { costs, folders, overFolders, bytes, pending };
}

/** The "Up to" choices, the smallest first. */
const SHRINK_CHOICES = ["max512", "max1024", "max2048", "max4096"];

/**
 * The resolution settings that ask the engine for exactly `size`: a square preset where one
 * fits; else, for an entry whose source halves to it, the "Up to" choice that does (the size a
 * fit gives by halving, its aspect ratio kept); else custom.
 */
export function settingsForSize(size, entry = null) {
  if (size.width === size.height && SQUARE_PRESETS.includes(String(size.width))) {
    return { resolution: String(size.width) };
  }
  const same = (t) => t && t.width === size.width && t.height === size.height;
  const shrink = entry && SHRINK_CHOICES.find((resolution) => same(targetSize(entry.w, entry.h, { resolution })));
  if (shrink) return { resolution: shrink };
  return { resolution: "custom", customWidth: size.width, customHeight: size.height };
}

/**
 * New resolution settings that bring `entries` (one dictionary) to the limit
 * or below, never larger than now: { changes: [{ entry, settings }], fits }.
 * Entries of unknown size are left as they are.
 */
export function fitPlan(entries, limit = DICTIONARY_LIMIT) {
  const sized = entries.map((entry) => ({ entry, cost: entryCost(entry) })).filter((x) => x.cost);
  const textures = sized.map(({ cost }) => ({ width: cost.width, height: cost.height, format: cost.format }));
  const sizes = fitUnderLimit(textures, limit);
  if (!sizes) return { changes: [], fits: false };
  const changes = [];
  sized.forEach(({ entry, cost }, i) => {
    const size = sizes[i];
    const smaller = size.width <= cost.width && size.height <= cost.height;
    const changed = size.width !== cost.width || size.height !== cost.height;
    if (smaller && changed) changes.push({ entry, settings: settingsForSize(size, entry) });
  });
  return { changes, fits: true };
}

/** Applies a fit plan's settings to its entries. */
export function applyFit(plan) {
  for (const { entry, settings } of plan.changes) Object.assign(entry, settings);
}
