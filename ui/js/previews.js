// Previews made by the desktop program: the PNG rendering of a TGA or DDS
// source, and of a converted DDS result. One request at a time per entry and
// picture; a failure is final for that entry.

import { PREVIEW_EXTS } from "./options.js";

function rerenderIfActive(app, entry) {
  if (app.state.active === entry.id) app.refreshInspector();
}

async function renderedUrl(app, path) {
  const png = await app.shell.invoke("generate_preview", { path });
  return app.shell.toUrl(png);
}

export async function requestSourcePreview(app, entry) {
  if (entry.url || entry.previewLoading || entry.previewError) return;
  if (!PREVIEW_EXTS.includes(entry.ext)) return;
  if (!entry.path || !app.shell) {
    // Only the desktop program can render these formats; without a path
    // there is nothing to render, so say so instead of waiting forever.
    entry.previewError = true;
    rerenderIfActive(app, entry);
    return;
  }
  entry.previewLoading = true;
  rerenderIfActive(app, entry);
  try {
    entry.url = await renderedUrl(app, entry.path);
  } catch {
    entry.previewError = true;
  }
  entry.previewLoading = false;
  rerenderIfActive(app, entry);
}

export async function requestResultPreview(app, entry) {
  if (entry.outputPreviewUrl || entry.outputPreviewLoading || entry.outputPreviewError) return;
  if (!entry.outputPath || !app.shell) return;
  const target = entry.outputPath;
  entry.outputPreviewLoading = true;
  rerenderIfActive(app, entry);
  try {
    const url = await renderedUrl(app, target);
    // A newer conversion may have replaced the output meanwhile.
    if (entry.outputPath === target) entry.outputPreviewUrl = url;
  } catch {
    if (entry.outputPath === target) entry.outputPreviewError = true;
  }
  entry.outputPreviewLoading = false;
  rerenderIfActive(app, entry);
}
