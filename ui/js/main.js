// The page's entry point: decides the mode, builds the static parts, wires
// the controls and renders the empty batch.

import { buildFilterBar, createView } from "./render.js";
import { collectElements, fillSelects } from "./dom.js";
import { createShell, hasBridge } from "./shell.js";
import { createState } from "./state.js";
import { createToaster } from "./toast.js";
import { createThumbnails } from "./previews.js";
import { createPlanner } from "./outputs.js";
import { attachRendering } from "./view.js";
import { wirePage } from "./wiring.js";
import { errorText } from "./texts.js";
import { createTextureThumbnails, takeDictionaries, wireDictionaries } from "./dictionaryView.js";
import { fillMipsSelect } from "./mips.js";

function start() {
  const els = collectElements();
  const desktop = hasBridge();
  fillSelects(els);
  fillMipsSelect(els);
  buildFilterBar(els);
  const app = {
    state: createState(),
    els,
    desktop,
    shell: desktop ? createShell() : null,
    view: createView(els),
    toast: createToaster(els.toast),
  };
  app.thumbs = desktop ? createThumbnails(app) : null;
  app.planner = desktop ? createPlanner(app) : null;
  app.textureThumbs = desktop ? createTextureThumbnails(app) : null;
  // The dictionaries a walk finds join the page as groups (see intake.js); answers how many were new.
  app.takeDictionaries = desktop
    ? (found) =>
        takeDictionaries(app, found ?? []).catch((error) => {
          app.toast(`Could not read the texture dictionaries: ${errorText(error)}`);
          return 0;
        })
    : null;
  attachRendering(app);
  wirePage(app);
  wireDictionaries(app);
  app.refresh();
}

start();
