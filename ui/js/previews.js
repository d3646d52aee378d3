// Pictures made by the desktop program: the PNG rendering of a TGA or DDS
// source and of a converted DDS result for the inspector (one request at a
// time per entry and picture; a failure is final for that entry), and the
// small thumbnails of the rows (a few requests at a time, rows in view first).

import { PREVIEW_EXTS } from "./options.js";

const MAX_THUMBNAILS = 3;

async function renderedUrl(app, command, path, texture = null) {
  const png = await app.shell.invoke(command, texture === null ? { path } : { path, texture });
  return app.shell.toUrl(png);
}

/** A result packed into a dictionary is rendered from its texture there (named after the source's stem). */
function resultTexture(entry) {
  if (!/\.ytd$/i.test(entry.output.path)) return null;
  if (entry.output.texture) return entry.output.texture;
  const dot = entry.name.lastIndexOf(".");
  return dot > 0 ? entry.name.slice(0, dot) : entry.name;
}

export async function requestSourcePreview(app, entry) {
  const picture = entry.pictures.original;
  if (picture.url || picture.loading || picture.error) return;
  if (!PREVIEW_EXTS.includes(entry.ext)) return;
  if (!entry.path || !app.shell) {
    // Only the desktop program can render these formats; without a path
    // there is nothing to render, so say so instead of waiting forever.
    picture.error = true;
    app.refresh();
    return;
  }
  picture.loading = true;
  app.refresh();
  try {
    picture.url = await renderedUrl(app, "generate_preview", entry.path);
  } catch {
    picture.error = true;
  }
  picture.loading = false;
  app.refresh();
}

export async function requestResultPreview(app, entry) {
  const picture = entry.pictures.converted;
  if (picture.url || picture.loading || picture.error) return;
  if (!entry.output || !app.shell) return;
  const target = entry.output.path;
  picture.loading = true;
  app.refresh();
  try {
    const url = await renderedUrl(app, "generate_preview", target, resultTexture(entry));
    // A newer conversion may have replaced the output meanwhile.
    if (entry.output?.path === target) picture.url = url;
  } catch {
    if (entry.output?.path === target) picture.error = true;
  }
  picture.loading = false;
  app.refresh();
}

const needsThumbnail = (entry) =>
  Boolean(entry.path) && !entry.thumb.url && !entry.thumb.loading && !entry.thumb.error;

/** Thumbnails for the rows: `want(entries)` names the rows that exist now, those in view first. */
export function createThumbnails(app) {
  let wanted = [];
  let inFlight = 0;

  async function load(entry) {
    entry.thumb.loading = true;
    try {
      entry.thumb.url = await renderedUrl(app, "generate_thumbnail", entry.path);
    } catch {
      entry.thumb.error = true;
    }
    entry.thumb.loading = false;
    app.schedule();
  }

  function pump() {
    while (inFlight < MAX_THUMBNAILS && wanted.length > 0) {
      const entry = wanted.shift();
      if (!needsThumbnail(entry)) continue;
      inFlight += 1;
      load(entry).finally(() => {
        inFlight -= 1;
        pump();
      });
    }
  }

  return {
    want(entries) {
      wanted = entries.filter(needsThumbnail);
      pump();
    },
  };
}
