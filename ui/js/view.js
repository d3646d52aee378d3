// When the page is drawn: at once after what the user does, at the next frame
// after what arrives in the background (checks, thumbnails, progress), so
// that a burst of news costs one render. After each render the previews the
// inspector needs and the thumbnails of the rows are asked for.

import { activeEntry } from "./state.js";
import { render, renderWindow } from "./render.js";
import { requestResultPreview, requestSourcePreview } from "./previews.js";

function followUp(app, { need, rows }) {
  const entry = activeEntry(app.state);
  if (need && entry) {
    const request = need === "result" ? requestResultPreview : requestSourcePreview;
    queueMicrotask(() => request(app, entry));
  }
  app.thumbs?.want(rows);
}

/** Gives `app` its `refresh` (render now), `schedule` (render at the next frame) and `scrolled`. */
export function attachRendering(app) {
  let frame = 0;
  let windowFrame = 0;
  app.refresh = () => {
    if (frame) {
      cancelAnimationFrame(frame);
      frame = 0;
    }
    followUp(app, render(app));
  };
  app.schedule = () => {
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
      });
    }
  };
}
