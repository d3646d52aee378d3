// The page's entry point: decides the mode, builds the static parts, wires
// the controls and renders the empty batch.

import { buildFilterBar } from "./render.js";
import { collectElements, fillSelects } from "./dom.js";
import { createShell, hasBridge } from "./shell.js";
import { createState } from "./state.js";
import { createToaster } from "./toast.js";
import { refresh, refreshInspector } from "./view.js";
import { wirePage } from "./wiring.js";

function start() {
  const els = collectElements();
  const desktop = hasBridge();
  const app = {
    state: createState(),
    els,
    desktop,
    shell: desktop ? createShell() : null,
    toast: createToaster(els.toast),
  };
  app.refresh = () => refresh(app);
  app.refreshInspector = () => refreshInspector(app);
  fillSelects(els);
  buildFilterBar(els);
  wirePage(app);
  app.refresh();
}

start();
