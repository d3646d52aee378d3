// Adding textures: by paths through the desktop program's scan, or from the
// browser's own file inputs and drops.

import { CHOOSERS, SUPPORTED_EXTS } from "./options.js";
import { entryFromFile, entryFromScan, extOf, newRecords } from "./model.js";
import { addEntries } from "./state.js";
import { backgroundChecks, probeWithThumbnail } from "./checks.js";
import { setLoading } from "./render.js";
import { addedText, errorText } from "./texts.js";
import { takeDictionaries } from "./dictionaryView.js";
import { isDictionaryPath } from "./dictionaries.js";

/** Desktop intake: scans the paths and adds the textures the batch does not hold yet. */
export async function intakeByPaths(app, paths) {
  if (!paths || paths.length === 0) return;
  const { state } = app;
  setLoading(app, "Scanning dropped files/folder…");
  try {
    // In detail the walk also names the texture dictionaries (.ytd) it met; they join as groups.
    const answer = await app.shell.invoke("scan_paths", { paths, detail: true });
    const records = Array.isArray(answer) ? answer : answer?.textures ?? [];
    const found = Array.isArray(answer)
      ? paths.filter(isDictionaryPath).map((path) => ({ path, size: null }))
      : answer?.dictionaries ?? [];
    const dictionaries = found.length > 0 ? await takeDictionaries(app, found) : 0;
    const kept = newRecords(state.files, records);
    if (kept.length === 0) {
      app.toast(dictionaries > 0 ? dictionariesAddedText(dictionaries) : "No new supported textures found.");
      return;
    }
    const toUrl = await app.shell.urlMaker();
    const entries = kept.map((record) => entryFromScan(record, toUrl));
    addEntries(state, entries);
    app.refresh();
    setLoading(app, null);
    app.toast(addedText(entries.length) + (dictionaries > 0 ? ` ${dictionariesAddedText(dictionaries)}` : ""));
    backgroundChecks(app, entries).catch(() => {});
  } catch (error) {
    app.toast(`Could not load textures: ${errorText(error)}`);
  } finally {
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
