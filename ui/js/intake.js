// Adding textures: by paths through the desktop program's scan, or from the
// browser's own file inputs and drops.

import { CHOOSERS, SUPPORTED_EXTS } from "./options.js";
import { entryFromFile, entryFromScan, extOf, newRecords } from "./model.js";
import { addEntries } from "./state.js";
import { backgroundChecks, probeWithThumbnail } from "./checks.js";
import { setLoading } from "./render.js";
import { addedText, errorText } from "./texts.js";
import { reportProblems, walkPaths, walkProgressText } from "./walk.js";
import { foldResults, takeExistingResult } from "./outputs.js";

/** Desktop intake: walks the paths (with progress and Cancel) and adds the textures the
 *  batch does not hold yet; what could not be taken is said in a message. */
export async function intakeByPaths(app, paths) {
  if (!paths || paths.length === 0) return;
  const { state, els } = app;
  setLoading(app, "Scanning dropped files/folder…");
  els.cancelScan.hidden = false;
  try {
    const walk = await walkPaths(app, paths, (counts) => setLoading(app, walkProgressText(counts)));
    els.cancelScan.hidden = true;
    if (walk.cancelled) {
      app.toast("Adding was cancelled: nothing was added.");
      return;
    }
    const dictionaries = (await app.takeDictionaries?.(walk.dictionaries)) ?? 0;
    reportProblems(app, walk.problems);
    // A DDS beside a source of the same name is that texture's result, not a texture of its own.
    const { kept: sources, results } = foldResults(newRecords(state.files, walk.textures), state.files, paths);
    for (const entry of state.files) if (results.has(entry.path)) takeExistingResult(entry, results.get(entry.path));
    const kept = sources;
    if (kept.length === 0) {
      if (dictionaries > 0) app.toast(dictionariesAddedText(dictionaries));
      else if (walk.problems.length === 0 && walk.dictionaries.length === 0) {
        app.toast("No new supported textures found.");
      }
      return;
    }
    const toUrl = await app.shell.urlMaker();
    const entries = kept.map((record) => entryFromScan(record, toUrl));
    for (const entry of entries) if (results.has(entry.path)) takeExistingResult(entry, results.get(entry.path));
    addEntries(state, entries);
    app.planner?.soon();
    app.refresh();
    setLoading(app, null);
    app.toast(addedText(entries.length) + (dictionaries > 0 ? ` ${dictionariesAddedText(dictionaries)}` : ""));
    backgroundChecks(app, entries).catch(() => {});
  } catch (error) {
    app.toast(`Could not load textures: ${errorText(error)}`);
  } finally {
    els.cancelScan.hidden = true;
    setLoading(app, null);
  }
}

/** "1 texture dictionary added.", "3 texture dictionaries added." */
function dictionariesAddedText(count) {
  return `${count} ${count === 1 ? "texture dictionary" : "texture dictionaries"} added.`;
}

/** Browser intake: every supported file becomes an entry, probed one after the other. */
export async function browserIntake(app, fileList) {
  const files = Array.from(fileList ?? []).filter((file) => SUPPORTED_EXTS.includes(extOf(file.name)));
  if (files.length === 0) {
    app.toast("No supported textures found.");
    return;
  }
  setLoading(app, `Adding ${files.length} textures…`);
  try {
    const entries = [];
    for (const file of files) {
      const entry = entryFromFile(file, (f) => URL.createObjectURL(f));
      await probeWithThumbnail(entry);
      entries.push(entry);
    }
    addEntries(app.state, entries);
    app.refresh();
    app.toast(addedText(files.length));
  } finally {
    setLoading(app, null);
  }
}

/** Opens a native chooser and takes what was picked into the batch. */
export async function chooseAndAdd(app, which) {
  let paths;
  try {
    paths = await app.shell.choose(CHOOSERS[which]);
  } catch (error) {
    app.toast(errorText(error));
    return;
  }
  await intakeByPaths(app, paths);
}
