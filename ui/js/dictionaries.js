// Texture dictionaries (.ytd) as the page holds them: one record per file,
// made from what `read_dictionaries` answers, with its textures as rows that
// can be shown but are not conversion sources (Convert takes the batch's
// sources only). Plain functions over plain data, no DOM.

import { DICTIONARY_LIMIT } from "./budget.js";
import { isPowerOfTwo } from "./model.js";

/** A dictionary of more textures than this joins the page folded: its header says what it holds. */
export const FOLDED_ABOVE = 16;

export const FIT_CHOOSER = { multiple: false, directory: true, title: "Choose a folder for the fitted dictionary" };

/** The stages `fit-progress` names, as the header shows them. */
const FIT_STAGES = { reading: "reading…", shrinking: "shrinking…", writing: "writing…" };

/** True for a path or name that ends in .ytd (any letter case). */
export function isDictionaryPath(path) {
  return /\.ytd$/i.test(String(path ?? ""));
}

/** The file name of a path ("/a/b/car.ytd" → "car.ytd"). */
export function baseName(path) {
  const parts = String(path).split(/[\\/]/).filter(Boolean);
  return parts.length ? parts[parts.length - 1] : String(path);
}

/**
 * How a file written from `dictionary` is named on the page: beside it, as its
 * own name is ("res/stream" + "Fitted/car.ytd"); elsewhere, its whole path.
 */
export function relativeName(dictionary, output) {
  const folder = dictionary.path.slice(0, dictionary.path.length - dictionary.name.length);
  if (!folder || !output.startsWith(folder)) return output;
  const shown = dictionary.relativePath.slice(0, dictionary.relativePath.length - dictionary.name.length);
  return shown + output.slice(folder.length);
}

/** A name without its last extension ("car.ytd" → "car"; ".png" stays whole). */
export function stemOf(name) {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** The id of a dictionary's texture (never an entry id: those are UUIDs). */
export function textureId(path, name) {
  return `ytd:${encodeURIComponent(path)}:${encodeURIComponent(name)}`;
}

/**
 * A dictionary from one `read_dictionaries` record (and the walk's record of
 * it, when it came from one: its `relativePath`). A file that cannot be read
 * keeps its error and has no textures.
 */
export function dictionaryFromRecord(record, found = null) {
  const path = record.path;
  const textures = (record.textures ?? []).map((t) => ({
    id: textureId(path, t.name),
    dictionary: path,
    name: t.name,
    width: t.width,
    height: t.height,
    format: t.format,
    levels: t.levels,
    bytes: t.bytes,
    thumb: { url: null, loading: false, error: false },
    picture: { url: null, loading: false, error: null },
  }));
  return {
    path,
    name: baseName(path),
    relativePath: found?.relativePath || baseName(path),
    size: record.size ?? found?.size ?? null,
    graphicsBytes: record.graphicsBytes ?? null,
    systemBytes: record.systemBytes ?? null,
    over: record.overBudget === true,
    error: record.error ?? null,
    textures,
    collapsed: textures.length > FOLDED_ABOVE,
    fit: { output: "fitted", running: false, stage: null, cancelling: false },
  };
}

/** The paths of `found` ({path, size}) that the page does not hold yet (same path and size). */
export function newDictionaryPaths(dictionaries, found) {
  const held = new Set(dictionaries.map((d) => `${d.path}|${d.size}`));
  return found.filter((f) => !held.has(`${f.path}|${f.size}`)).map((f) => f.path);
}

/** Adds the dictionaries read, a dictionary read again replacing the one of its path. Answers how many are new. */
export function addDictionaries(list, dictionaries) {
  let added = 0;
  for (const dictionary of dictionaries) {
    const at = list.findIndex((d) => d.path === dictionary.path);
    if (at >= 0) {
      dictionary.collapsed = list[at].collapsed;
      dictionary.fit.output = list[at].fit.output;
      list[at] = dictionary;
    } else {
      list.push(dictionary);
      added += 1;
    }
  }
  return added;
}

/** The texture of `id` and its dictionary, or null. */
export function findTexture(list, id) {
  for (const dictionary of list) {
    const texture = dictionary.textures.find((t) => t.id === id);
    if (texture) return { dictionary, texture };
  }
  return null;
}

/** Graphics memory in the units of FiveM's limit: "17.0 MiB", "768.0 KiB", "512 B". */
export function memoryText(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KiB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;
}

/** "17.0 MiB, over 16 MiB" or "3.1 MiB of 16 MiB": the dictionary's graphics memory against FiveM's limit. */
export function graphicsText(dictionary) {
  if (dictionary.graphicsBytes === null) return "—";
  const size = memoryText(dictionary.graphicsBytes);
  return dictionary.over ? `${size}, over 16 MiB` : `${size} of 16 MiB`;
}

/** The share of the limit the dictionary takes, 0 to 1. */
export function graphicsShare(dictionary) {
  return Math.min(1, (dictionary.graphicsBytes ?? 0) / DICTIONARY_LIMIT);
}

/** "62 textures", "1 texture". */
export function texturesText(count) {
  return `${count} ${count === 1 ? "texture" : "textures"}`;
}

/** "512×396" */
export function sizeText(texture) {
  return `${texture.width}×${texture.height}`;
}

/** "10 levels", "1 level". */
export function levelsText(levels) {
  return `${levels} ${levels === 1 ? "level" : "levels"}`;
}

/** What a running fit's header says: "Fitting… reading…", "Cancelling…". */
export function fitStatusText(fit) {
  if (fit.cancelling) return "Cancelling…";
  return `Fitting… ${FIT_STAGES[fit.stage] ?? ""}`.trim();
}

/** The toast after a fit, from `fit_dictionary`'s answer. */
export function fitResultText(report) {
  if (report.leftAlone) return `${report.message}.`;
  const kept = report.keptOriginal ? ` (the original kept as ${baseName(report.keptOriginal)})` : "";
  return `Fitted: ${report.message} · Saved as ${report.output}${kept}`;
}

/** The lines of the inspector's checks for a dictionary's texture: [{ text, tone }]. */
export function textureChecks(texture, dictionary) {
  const square = isPowerOfTwo(texture.width) && isPowerOfTwo(texture.height);
  return [
    square
      ? { text: "✓ Power-of-two dimensions", tone: "good" }
      : { text: "! Not power-of-two", tone: "warn" },
    { text: `✓ ${texture.format} · ${levelsText(texture.levels)}`, tone: "good" },
    dictionary.over
      ? { text: `! Its dictionary takes ${graphicsText(dictionary)}: Fit under 16 MiB drops top mip levels`, tone: "warn" }
      : { text: `✓ Its dictionary takes ${graphicsText(dictionary)}`, tone: "good" },
    { text: "• Inside a .ytd: shown as it is, not converted", tone: "plain" },
  ];
}

/**
 * What "One .ytd per folder" will write for `folders` (costs.js's per-folder
 * budget of the textures to convert): "One .ytd per folder · 2 dictionaries ·
 * hud.ytd 768.0 KiB · stream.ytd 17.0 MiB over 16 MiB".
 */
export function packPlanText(folders) {
  const list = [...folders.values()];
  const parts = list.map((f) => {
    const name = `${baseName(f.folder) || "textures"}.ytd`;
    return `${name} ${memoryText(f.graphicsBytes)}${f.over ? " over 16 MiB" : ""}`;
  });
  const count = `${list.length} ${list.length === 1 ? "dictionary" : "dictionaries"}`;
  return ["One .ytd per folder", count, ...parts].join(" · ");
}

/** The toast's tail after a packing conversion: " · 2 dictionaries written (1 over 16 MiB)". */
export function packedText(report) {
  const written = report.dictionaries ?? [];
  if (written.length === 0) return "";
  const over = written.filter((d) => d.overBudget).length;
  const noun = written.length === 1 ? "dictionary" : "dictionaries";
  return ` · ${written.length} ${noun} written${over ? ` (${over} over 16 MiB)` : ""}`;
}
