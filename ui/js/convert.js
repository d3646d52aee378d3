// Converting the batch (or its selection) through the desktop program, and
// choosing the folder the results go to.

import { CHOOSERS, CONVERT_LABEL } from "./options.js";
import { applyReport, textureInput } from "./model.js";
import { renderOutputText } from "./render.js";
import { selectedEntries } from "./state.js";
import { convertingText, errorText } from "./texts.js";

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
export async function outputModeChanged(app) {
  const { els, state } = app;
  if (els.outputMode.value === "custom" && app.desktop) {
    const folder = await chooseOutputFolder(app);
    if (folder) app.toast("Output folder selected.");
    else els.outputMode.value = state.customOutputDir ? "custom" : "dds-folder";
  }
  renderOutputText(app);
}

function textures(state) {
  return state.selected.size > 0 ? selectedEntries(state) : [...state.files];
}

async function ensureOutputFolder(app) {
  if (app.els.outputMode.value !== "custom" || app.state.customOutputDir) return true;
  const folder = await chooseOutputFolder(app);
  if (!folder) {
    app.toast("Choose an output folder first.");
    return false;
  }
  renderOutputText(app);
  return true;
}

export async function convertBatch(app) {
  const { els, state } = app;
  if (!app.desktop) {
    app.toast("Native DDS conversion runs in the Windows desktop build.");
    return;
  }
  const sent = textures(state);
  if (sent.length === 0) {
    app.toast("Add a texture first.");
    return;
  }
  const files = sent.map(textureInput);
  if (files.some((file) => !file.path)) {
    app.toast("Re-add that texture in the desktop app.");
    return;
  }
  if (!(await ensureOutputFolder(app))) return;
  const options = {
    outputMode: els.outputMode.value,
    existingMode: els.existing.value,
    customOutputDir: state.customOutputDir ?? null,
  };
  els.convert.disabled = true;
  els.convert.textContent = convertingText(files.length);
  try {
    const report = await app.shell.invoke("convert_textures", { files, options });
    applyReport(sent, report);
    app.refresh();
    app.toast(report.message || "Conversion finished.");
  } catch (error) {
    app.toast(`Conversion error: ${errorText(error)}`);
  } finally {
    els.convert.disabled = false;
    els.convert.textContent = CONVERT_LABEL;
  }
}
