// When the page is drawn: at once after what the user does; after what
// arrives in the background (checks, thumbnails, progress) at the next frame,
// and at most every 100 ms, so that a burst of news costs one render and
// thousands of checks leave the page's thread free. After each render the
// previews the inspector needs and the thumbnails of the rows are asked for.

import { activeEntry } from "./state.js";
import { render, renderWindow } from "./render.js";
import { requestResultPreview, requestSourcePreview } from "./previews.js";
import { requestMipFacts, wantsMipFacts } from "./mips.js";
import { requestComparison, wantsComparison } from "./compare.js";
import { requestTexturePreview, texturesWithRows } from "./dictionaryView.js";

function followUp(app, { need, rows, pending = false, textures = [], texture = null }) {
  // Folder budgets left over: the next frame works them out.
  if (pending) app.nextFrame();
  const entry = activeEntry(app.state);
  app.textureThumbs?.want(textures);
  if (need === "texture" && texture) {
    queueMicrotask(() => requestTexturePreview(app, texture));
  } else if (need && entry) {
    const request = need === "result" ? requestResultPreview : requestSourcePreview;
    queueMicrotask(() => request(app, entry));
  }
  // Once the background checks have ended, so that the inspector's question waits behind theirs.
  if (app.checksEnded && wantsMipFacts(entry, app.desktop)) queueMicrotask(() => requestMipFacts(app, entry));
  if (wantsComparison(app, entry)) queueMicrotask(() => requestComparison(app, entry));
  app.thumbs?.want(rows);
}

const BACKGROUND_MS = 100;

/** Gives `app` its `refresh` (render now), `schedule` (render soon) and `scrolled`. */
export function attachRendering(app) {
  let timer = 0;
  let frame = 0;
  let windowFrame = 0;
  let last = -Infinity;
  app.refresh = () => {
    clearTimeout(timer);
    cancelAnimationFrame(frame);
    timer = 0;
    frame = 0;
    last = performance.now();
    followUp(app, render(app));
  };
  app.schedule = () => {
    if (timer || frame) return;
    timer = setTimeout(() => {
      timer = 0;
      frame = requestAnimationFrame(() => {
        frame = 0;
        app.refresh();
      });
    }, Math.max(0, last + BACKGROUND_MS - performance.now()));
  };
  app.nextFrame = () => {
    if (!frame) {
      frame = requestAnimationFrame(() => {
        frame = 0;
        app.refresh();
      });
    }
  };
  app.scrolled = () => {
    if (!windowFrame) {
      windowFrame = requestAnimationFrame(() => {
        windowFrame = 0;
        app.thumbs?.want(renderWindow(app));
        app.textureThumbs?.want(texturesWithRows(app));
      });
    }
  };
}
