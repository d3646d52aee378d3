// Converting the batch (or its selection) through the desktop program:
// choosing the folder the results go to, following the textures as they end,
// cancelling, and taking in the report.

import { CHOOSERS } from "./options.js";
import { folderOf } from "./model.js";
import { activeEntry } from "./state.js";
import { convertTaken } from "./taken.js";
import { convertOptions } from "./outputs.js";
import { applyOutcome, applyReport, sentRecord } from "./outcomes.js";
import { noteProgress, startConversion } from "./progress.js";
import { errorText } from "./texts.js";
import { packedText } from "./dictionaries.js";
import { takeDictionaries } from "./dictionaryView.js";
import { keepInView } from "./batch.js";

/** Asks for the output folder; answers it (now `customOutputDir`) or null when cancelled. */
export async function chooseOutputFolder(app) {
  let picked;
  try {
    picked = await app.shell.choose(CHOOSERS.output);
  } catch (error) {
    app.toast(errorText(error));
    return null;
  }
  if (picked.length === 0) return null;
  app.state.customOutputDir = picked[0];
  return picked[0];
}

/** The output list changed: a custom folder is asked for at once in the desktop program. */
export async function outputModeChanged(app, mode) {
  const { state } = app;
  state.outputMode = mode;
  app.refresh();
  if (mode === "custom" && app.desktop) {
    const folder = await chooseOutputFolder(app);
    if (folder) app.toast("Output folder selected.");
    else state.outputMode = state.customOutputDir ? "custom" : "dds-folder";
  }
  app.planner?.soon({ outputChanged: true });
  app.refresh();
}

export function existingModeChanged(app, mode) {
  app.state.existingMode = mode;
  app.planner?.soon({ outputChanged: true });
  app.refresh();
}

/** "Keep folder structure": the user's choice stands from now on. */
export function keepFoldersChanged(app, keep) {
  app.state.keepFolders = keep;
  app.planner?.soon({ outputChanged: true });
  app.refresh();
}

export function packModeChanged(app, mode) {
  app.state.packMode = mode;
  app.refresh();
}

async function ensureOutputFolder(app) {
  if (app.state.outputMode !== "custom" || app.state.customOutputDir) return true;
  const folder = await chooseOutputFolder(app);
  if (!folder) {
    app.toast("Choose an output folder first.");
    return false;
  }
  app.planner?.soon({ outputChanged: true });
  app.refresh();
  return true;
}

/** " · Saved in {folder}" (or in {n} folders) for the result toast; "" when nothing was written. */
export function savedInText(report) {
  const folders = [...new Set((report.outputs ?? []).map((o) => folderOf(o.output)))];
  if (folders.length === 0) return "";
  return folders.length === 1 ? ` · Saved in ${folders[0]}` : ` · Saved in ${folders.length} folders`;
}

export async function convertBatch(app) {
  const { state } = app;
  if (!app.desktop) {
    app.toast("Native DDS conversion runs in the Windows desktop build.");
    return;
  }
  if (state.conversion) return;
  const { entries } = convertTaken(state);
  if (state.files.length === 0) {
    app.toast("Add a texture first.");
    return;
  }
  if (entries.length === 0) {
    app.toast("Nothing to convert: every texture is up to date or cannot be read. Select one to convert it anyway.");
    return;
  }
  if (entries.some((entry) => !entry.path)) {
    app.toast("Re-add that texture in the desktop app.");
    return;
  }
  if (!(await ensureOutputFolder(app))) return;
  const sent = entries.map(sentRecord);
  keepInView(app, entries);
  const options = {
    ...convertOptions(state),
    // Sent only when packing: a plain conversion's options are those of the first version.
    ...(state.packMode === "ytd" ? { pack: "ytd" } : {}),
  };
  state.conversion = startConversion(sent, Date.now());
  state.result = null;
  app.refresh();
  // The time left is worked out again every second.
  const ticker = setInterval(() => app.schedule(), 1000);
  try {
    const report = await app.shell.invoke("convert_textures", { files: sent.map((r) => r.input), options });
    applyReport(sent, report);
    state.conversion = null;
    state.result = {
      text: (report.message || "Conversion finished.") + savedInText(report) + packedText(report),
      failed: (report.failed ?? []).length,
    };
    // The dictionaries written join the page as groups.
    const written = (report.dictionaries ?? []).map((d) => ({ path: d.output, size: null }));
    if (written.length > 0) await takeDictionaries(app, written).catch(() => {});
  } catch (error) {
    app.toast(`Conversion error: ${errorText(error)}`);
  } finally {
    clearInterval(ticker);
    state.conversion = null;
    app.refresh();
    app.planner?.soon();
  }
}

export function dismissResult(app) {
  app.state.result = null;
  app.refresh();
}

/** A `convert-progress` event: the texture it names shows its outcome at once. */
export function conversionProgress(app, payload) {
  const run = app.state.conversion;
  if (!run || !payload) return;
  for (const record of noteProgress(run, payload, Date.now())) {
    record.reason = payload.reason ?? null;
    applyOutcome(record, {
      verdict: payload.verdict, output: payload.output ?? null, reason: record.reason, mips: payload.mips?.mode ?? null,
    });
  }
  app.schedule();
}

export async function cancelConversion(app) {
  const run = app.state.conversion;
  if (!run || run.cancelling) return;
  run.cancelling = true;
  app.refresh();
  try {
    await app.shell.invoke("cancel_conversion", {});
  } catch (error) {
    run.cancelling = false;
    app.toast(errorText(error));
    app.refresh();
  }
}

export async function openOutputFolder(app) {
  const entry = activeEntry(app.state);
  if (!entry?.output || !app.shell) return;
  try {
    await app.shell.openFolder(entry.output.path);
  } catch (error) {
    app.toast(`Could not open the folder: ${errorText(error)}`);
  }
}
