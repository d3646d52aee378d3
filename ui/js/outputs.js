// Where a conversion's results go, and which of them are there already.
// With a chosen folder the textures keep their folders below it ("Keep
// folder structure"), on by default when two textures of the batch share a
// name (FiveM names a texture by its file name: flattened, one would take
// the other's name). The desktop program plans the batch's outputs under the
// current options without writing anything (plan_outputs): a texture whose
// result is there and newer than its source is "Up to date", and Convert
// leaves it out unless it is selected. A DDS file beside a source of the
// same name is that texture's result, not a texture of its own, unless it
// was dropped by itself.

import { stemOf } from "./naming.js";
import { folderOf, isUpToDate, settingsKey, textureInput } from "./model.js";

export { isUpToDate };

const nameKey = (name) => stemOf(name).toLowerCase();

/** Whether two textures of the batch have the same name (without its extension, in any letter case). */
export function sharesNames(files) {
  const seen = new Set();
  for (const entry of files) {
    const key = nameKey(entry.name);
    if (seen.has(key)) return true;
    seen.add(key);
  }
  return false;
}

/**
 * Whether results keep their folders below a chosen folder: the user's
 * choice, else whether names are shared (`shared`, when the caller knows it).
 */
export function keepsFolders(state, shared = null) {
  return state.keepFolders ?? shared ?? sharesNames(state.files);
}

/** The `ConvertOptions` of the page's output settings (`plan_outputs` takes the same). */
export function convertOptions(state) {
  return {
    outputMode: state.outputMode,
    existingMode: state.existingMode,
    customOutputDir: state.customOutputDir ?? null,
    keepFolders: state.outputMode === "custom" && keepsFolders(state),
  };
}

/** The `TextureInput` of an entry with the path below what was added, for "Keep folder structure". */
export function plannedInput(entry) {
  return { ...textureInput(entry), relativePath: entry.relativePath ?? null };
}

/** Takes one record of `plan_outputs` ({path, target, exists, upToDate, writes, problem}) into its entry. */
export function applyPlan(entry, record) {
  if (!record || record.path !== entry.path) return;
  entry.plan = {
    target: record.target ?? null,
    writes: record.writes ?? null,
    exists: Boolean(record.exists),
    upToDate: record.upToDate === true,
    problem: record.problem ?? null,
    settings: settingsKey(entry),
  };
}

const sourceKey = (path, name) => `${folderOf(path)}\n${nameKey(name)}`;

/**
 * Splits the records of a walk: DDS files that sit beside a source texture of
 * the same name (among `records` or the batch's `files`) are that texture's
 * results, unless the DDS itself is one of the `dropped` paths. Answers the
 * records that stay sources, and each result by the path of its source.
 */
export function foldResults(records, files, dropped) {
  const droppedPaths = new Set(dropped);
  const sources = new Map();
  for (const entry of files) if (entry.path && entry.ext !== "dds") sources.set(sourceKey(entry.path, entry.name), entry.path);
  for (const record of records) if (record.ext !== "dds") sources.set(sourceKey(record.path, record.name), record.path);
  const kept = [];
  const results = new Map();
  for (const record of records) {
    const source = record.ext === "dds" && !droppedPaths.has(record.path) ? sources.get(sourceKey(record.path, record.name)) : null;
    if (source) results.set(source, record);
    else kept.push(record);
  }
  return { kept, results };
}

/** An existing DDS file as an entry's result: shown in its DDS Result tab; its status stays as it is. */
export function takeExistingResult(entry, record) {
  entry.output = {
    path: record.path, label: null, width: record.width ?? null, height: record.height ?? null, fileBytes: record.size ?? null,
    existing: true,
  };
}

/** Plans the batch's outputs in the desktop program, a moment after it is asked (one plan for many changes). */
export function createPlanner(app) {
  let timer = 0;
  let asked = 0;
  async function plan() {
    const { state } = app;
    const entries = state.files.filter((entry) => entry.path);
    if (entries.length === 0) return;
    if (state.outputMode === "custom" && !state.customOutputDir) {
      for (const entry of entries) entry.plan = null;
      app.schedule();
      return;
    }
    const ask = (asked += 1);
    try {
      const answer = await app.shell.invoke("plan_outputs", { files: entries.map(plannedInput), options: convertOptions(state) });
      // A newer plan is on its way: this one may be of other options.
      if (ask !== asked || !Array.isArray(answer)) return;
      answer.forEach((record, i) => applyPlan(entries[i], record));
    } catch {
      // Without a plan nothing is known to be up to date: every texture converts, as before.
      for (const entry of entries) entry.plan = null;
    }
    app.schedule();
  }
  return {
    /** Plans again soon; with `outputChanged` the plans made for the earlier output are dropped at once. */
    soon({ outputChanged = false } = {}) {
      if (outputChanged) {
        asked += 1;
        for (const entry of app.state.files) entry.plan = null;
      }
      clearTimeout(timer);
      timer = setTimeout(plan, 150);
    },
  };
}
