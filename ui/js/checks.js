// The background checks after an intake: the page's own pixel probe of the
// images it can decode (at most four at a time, and never two very large ones
// together), and in the desktop program the file's own pixels on
// transparency (`inspect_textures`, a few paths per request, two requests at
// a time) and a thumbnail of every texture (previews.js; the engine reading
// it is what tells a truncated or corrupt file). The batch stays usable
// throughout; each finished check redraws what it changed at the next frame.

import { applyProbe, foldPixels, noteUndecodable, wantsPixelCheck } from "./model.js";
import { probePixels } from "./probe.js";

const MAX_PROBES = 4;
/** Decoded pixels the probes may hold at once (two 4096² images). */
const PIXEL_BUDGET = 2 * 4096 * 4096;
const UNKNOWN_PIXELS = 2048 * 2048;
const INSPECT_BATCH = 8;
const MAX_INSPECTIONS = 2;

const pixelsOf = (entry) => (entry.w > 0 && entry.h > 0 ? entry.w * entry.h : UNKNOWN_PIXELS);

/** Runs `work` on each item, at most `limit` at a time, and while `fits` allows the next one to start. */
export async function runLimited(items, limit, work, fits = () => true) {
  const queue = [...items];
  const running = new Set();
  let wake = () => {};
  const start = (item) => {
    const task = Promise.resolve()
      .then(() => work(item))
      .catch(() => {})
      .finally(() => {
        running.delete(item);
        wake();
      });
    running.add(item);
    return task;
  };
  while (queue.length > 0) {
    if (running.size < limit && (running.size === 0 || fits(queue[0], running))) {
      start(queue.shift());
      continue;
    }
    await new Promise((resolve) => {
      wake = resolve;
    });
  }
  while (running.size > 0) {
    await new Promise((resolve) => {
      wake = resolve;
    });
  }
}

function finished(app) {
  app.state.loadDone += 1;
  app.schedule();
}

async function probe(entry, thumbnail) {
  const result = await applyProbe(entry, (url) => probePixels(url, { thumbnail }));
  if (result?.thumbUrl) entry.thumb.url = result.thumbUrl;
  if (result?.undecodable) noteUndecodable(entry);
}

function runProbes(app, entries) {
  const fits = (next, running) => {
    let held = 0;
    for (const entry of running) held += pixelsOf(entry);
    return held + pixelsOf(next) <= PIXEL_BUDGET;
  };
  return runLimited(entries, MAX_PROBES, async (entry) => {
    try {
      await probe(entry, false);
    } finally {
      finished(app);
    }
  }, fits);
}

function chunks(list, size) {
  const out = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

function runInspections(app, entries) {
  return runLimited(chunks(entries, INSPECT_BATCH), MAX_INSPECTIONS, async (batch) => {
    try {
      const answer = await app.shell.invoke("inspect_textures", { paths: batch.map((entry) => entry.path) });
      batch.forEach((entry, i) => foldPixels(entry, Array.isArray(answer) ? answer[i] : null));
    } finally {
      for (let i = 0; i < batch.length; i += 1) finished(app);
    }
  });
}

/**
 * Checks the new entries of an intake by paths in the background: the
 * page's probes, the files' own pixels, and a thumbnail of each (which says
 * when the engine cannot read a file).
 */
export async function backgroundChecks(app, entries) {
  const { state } = app;
  app.checksEnded = false;
  const probes = entries.filter((entry) => entry.url);
  const inspections = entries.filter(wantsPixelCheck);
  const thumbnails = app.thumbs ? entries.filter((entry) => entry.path) : [];
  state.loadDone = 0;
  state.loadTotal = probes.length + inspections.length + thumbnails.length;
  app.refresh();
  if (state.loadTotal === 0) {
    app.checksEnded = true;
    app.schedule();
    return;
  }
  // The thumbnails go on after the pixel checks (they are many engine runs); what waits
  // for the checks (checksEnded) need not wait for them.
  const thumbnailsDone = app.thumbs?.track(thumbnails, () => finished(app));
  await Promise.all([runProbes(app, probes), runInspections(app, inspections)]);
  app.checksEnded = true;
  app.schedule();
  await thumbnailsDone;
  app.schedule();
}

/** The browser's own probe of one new entry, which also makes its row thumbnail. */
export async function probeWithThumbnail(entry) {
  await probe(entry, true);
}
