// Pictures made by the desktop program: the PNG rendering of a TGA or DDS
// source and of a converted DDS result for the inspector (one request at a
// time per entry and picture; a failure is final for that entry), and the
// small thumbnails of the rows (a few requests at a time, rows in view first,
// then the rest of the batch: making one is how the page learns that the
// engine cannot read a file, before any conversion).

import { PREVIEW_EXTS } from "./options.js";
import { noteUnreadable } from "./model.js";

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
  Boolean(entry.path) && !entry.removed && !entry.thumb.url && !entry.thumb.loading && !entry.thumb.error;

/**
 * Thumbnails for the rows: `want(entries)` names the rows that exist now,
 * those in view first; `track(entries, onEach)` asks for the thumbnails of
 * `entries` after those, calls `onEach` as each one is made or fails, and
 * resolves when all have.
 */
export function createThumbnails(app) {
  let wanted = [];
  let later = [];
  let inFlight = 0;
  /** Entry → the callbacks waiting for its thumbnail. */
  const waiting = new Map();

  function settle(entry) {
    const callbacks = waiting.get(entry);
    if (!callbacks) return;
    waiting.delete(entry);
    for (const callback of callbacks) callback();
  }

  async function load(entry) {
    entry.thumb.loading = true;
    try {
      entry.thumb.url = await renderedUrl(app, "generate_thumbnail", entry.path);
    } catch (error) {
      entry.thumb.error = true;
      noteUnreadable(entry, String(error?.message ?? error));
    }
    entry.thumb.loading = false;
    app.schedule();
    settle(entry);
  }

  function pump() {
    while (inFlight < MAX_THUMBNAILS) {
      const entry = wanted.length > 0 ? wanted.shift() : later.shift();
      if (!entry) return;
      if (!needsThumbnail(entry)) {
        if (!entry.thumb.loading) settle(entry);
        continue;
      }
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
    track(entries, onEach = () => {}) {
      const done = entries.map((entry) => new Promise((resolve) => {
        const finish = () => {
          onEach(entry);
          resolve();
        };
        if (!entry.thumb.loading && !needsThumbnail(entry)) finish();
        else waiting.set(entry, [...(waiting.get(entry) ?? []), finish]);
      }));
      later.push(...entries);
      pump();
      return Promise.all(done);
    },
  };
}
