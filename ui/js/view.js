// Re-rendering and the preview requests that follow a render.

import { activeEntry, render, renderInspector } from "./render.js";
import { requestResultPreview, requestSourcePreview } from "./previews.js";

function followUp(app, need) {
  const entry = activeEntry(app.state);
  if (!need || !entry) return;
  const request = need === "result" ? requestResultPreview : requestSourcePreview;
  queueMicrotask(() => request(app, entry));
}

export function refresh(app) {
  followUp(app, render(app));
}

export function refreshInspector(app) {
  followUp(app, renderInspector(app, activeEntry(app.state)));
}
