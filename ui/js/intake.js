// Adding textures: by paths through the desktop program's scan, or from the
// browser's own file inputs and drops; then the background pixel checks.

import { CHOOSERS, SUPPORTED_EXTS } from "./options.js";
import { applyProbe, entryFromFile, entryFromScan, extOf, isDisplayable, newRecords } from "./model.js";
import { probePixels } from "./probe.js";
import { renderSummaryLine, setLoading } from "./render.js";
import { addedText, errorText } from "./texts.js";

const MAX_PROBES = 4;

/** Makes `entry` the inspector's texture when none is shown. */
function activateIfNone(state, entry) {
  if (state.active === null && entry) state.active = entry.id;
}

async function urlsByPath(app, records) {
  const urls = new Map();
  for (const record of records) {
    if (isDisplayable(record.ext)) urls.set(record.path, await app.shell.toUrl(record.path));
  }
  return urls;
}

/** Probes the new displayable entries, at most four at a time, re-rendering as they finish. */
export async function backgroundChecks(app, entries) {
  const { state } = app;
  const queue = entries.filter((entry) => entry.url);
  state.loadDone = 0;
  state.loadTotal = queue.length;
  renderSummaryLine(app);
  if (queue.length === 0) return;
  let next = 0;
  let sinceRender = 0;
  const worker = async () => {
    while (next < queue.length) {
      const entry = queue[next];
      next += 1;
      await applyProbe(entry, probePixels).catch(() => {});
      state.loadDone += 1;
      sinceRender += 1;
      if (sinceRender >= MAX_PROBES || state.loadDone === state.loadTotal) {
        sinceRender = 0;
        app.refresh();
      } else {
        renderSummaryLine(app);
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(MAX_PROBES, queue.length) }, worker));
  app.refresh();
}

/** Desktop intake: scans the paths and adds the textures the batch does not hold yet. */
export async function intakeByPaths(app, paths) {
  if (!paths || paths.length === 0) return;
  const { state } = app;
  setLoading(app, "Scanning dropped files/folder…");
  try {
    const records = await app.shell.invoke("scan_paths", { paths });
    const kept = newRecords(state.files, records);
    if (kept.length === 0) {
      app.toast("No new supported textures found.");
      return;
    }
    const urls = await urlsByPath(app, kept);
    const entries = kept.map((record) => entryFromScan(record, (path) => urls.get(path) ?? null));
    state.files.push(...entries);
    activateIfNone(state, entries[0]);
    app.refresh();
    setLoading(app, null);
    app.toast(addedText(entries.length));
    backgroundChecks(app, entries).catch(() => {});
  } catch (error) {
    app.toast(`Could not load textures: ${errorText(error)}`);
  } finally {
    setLoading(app, null);
  }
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
    for (const file of files) {
      const entry = entryFromFile(file, (f) => URL.createObjectURL(f));
      await applyProbe(entry, probePixels);
      app.state.files.push(entry);
    }
    activateIfNone(app.state, app.state.files[0]);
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
