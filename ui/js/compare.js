// The inspector's compare view of a converted texture: the source and one
// mip level of its DDS result side by side or split by a slider, fitted or at
// 1:1 and larger, colour or alpha only, with the level's PSNR against the
// source as `compare_textures` measures it (which also renders every level).
// The figures' texts are plain functions; the drawing touches only the
// elements of its own section.

export const COMPARE_LAYOUTS = [["side", "Side by side"], ["slider", "Slider"]];
export const COMPARE_ZOOMS = [["fit", "Fit"], ["1", "1:1"], ["2", "2×"], ["4", "4×"]];

/** The view's settings, kept in the page state (one view for every texture). */
export function compareView(state) {
  state.compare ??= { on: false, layout: "side", zoom: "fit", alpha: false, level: 0 };
  return state.compare;
}

const dB = (value) => (value === null || value === undefined ? "—" : value >= 100 ? "identical" : `${value.toFixed(2)} dB`);

// What the colour figure is called for each `colourChannels` of a comparison: a
// one-channel result (ATI1/BC4, L8) is measured as grey, a two-channel one
// (ATI2/BC5) as a normal map's x and y, and A8 has no colour figure at all.
const COLOUR_LABELS = { rgb: "colour", grey: "grey", "normal-xy": "normal x/y", none: null };

/**
 * "Level 2 · 64×64 · colour 38.20 dB · alpha 44.10 dB" for one level of a
 * comparison whose colour figure measures `channels`.
 */
export function levelFiguresText(level, channels = "rgb") {
  const parts = [`Level ${level.level}`, `${level.width}×${level.height}`];
  const label = channels in COLOUR_LABELS ? COLOUR_LABELS[channels] : "colour";
  if (label) parts.push(`${label} ${dB(level.colourPsnr)}`);
  if (level.alphaPsnr !== null && level.alphaPsnr !== undefined) parts.push(`alpha ${dB(level.alphaPsnr)}`);
  return parts.join(" · ");
}

/** The level list's options: [value, label] per level of the result. */
export function levelOptions(comparison) {
  return (comparison?.levels ?? []).map((l) => [String(l.level), `Level ${l.level} · ${l.width}×${l.height}`]);
}

/** The comparison an entry holds for its current output, or null. */
export function comparisonOf(entry) {
  const held = entry?.comparison;
  return held && held.output === entry.output?.path ? held : null;
}

/** Whether the view needs `compare_textures` for the entry. */
export function wantsComparison(app, entry) {
  const view = compareView(app.state);
  return Boolean(app.desktop && view.on && entry?.path && entry.output?.path && !comparisonOf(entry));
}

/** Asks for the figures and renderings of the entry's output, once per output. */
export async function requestComparison(app, entry) {
  if (!wantsComparison(app, entry)) return;
  const output = entry.output.path;
  entry.comparison = { output, loading: true, error: null, data: null };
  try {
    const data = await app.shell.invoke("compare_textures", { source: entry.path, result: output });
    for (const level of data.levels) level.url = level.image ? await app.shell.toUrl(level.image) : null;
    entry.comparison = { output, loading: false, error: null, data };
  } catch (error) {
    entry.comparison = { output, loading: false, error: String(error), data: null };
  }
  app.schedule();
}

function fill(select, options) {
  const markup = options.map(([value, label]) => `<option value="${value}">${label}</option>`).join("");
  if (select.__markup !== markup) {
    select.innerHTML = markup;
    select.__markup = markup;
  }
}

export function fillCompareSelects(els) {
  fill(els.compareLayout, COMPARE_LAYOUTS);
  fill(els.compareZoom, COMPARE_ZOOMS);
}

const images = new Map();

/** An image loaded for its pixels (the shell serves them with CORS), cached by URL. */
function loaded(url, onLoad) {
  let img = images.get(url);
  if (!img) {
    img = new Image();
    img.crossOrigin = "anonymous";
    img.decoding = "async";
    img.addEventListener("load", onLoad, { once: true });
    img.src = url;
    images.set(url, img);
  }
  return img.complete && img.naturalWidth > 0 ? img : null;
}

/**
 * Draws `img` at width x height into `canvas`, alpha alone (as grey) when
 * asked; a picture still loading leaves the canvas empty at that size (never
 * another level's picture).
 */
function draw(canvas, img, width, height, alphaOnly) {
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  const context = canvas.getContext("2d", { willReadFrequently: alphaOnly });
  context.clearRect(0, 0, width, height);
  if (!img) return;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.drawImage(img, 0, 0, width, height);
  if (!alphaOnly) return;
  const pixels = context.getImageData(0, 0, width, height);
  const d = pixels.data;
  for (let i = 0; i < d.length; i += 4) {
    d[i] = d[i + 1] = d[i + 2] = d[i + 3];
    d[i + 3] = 255;
  }
  context.putImageData(pixels, 0, 0);
}

function sizeCanvases(els, level, zoom) {
  const scale = zoom === "fit" ? null : Number(zoom);
  for (const canvas of [els.compareSource, els.compareResult]) {
    canvas.style.width = scale ? `${level.width * scale}px` : "";
    canvas.classList.toggle("fit", !scale);
    canvas.classList.toggle("pixelated", Boolean(scale));
  }
}

/**
 * Renders the compare section for the inspector's entry in the result tab
 * (hidden otherwise). Answers whether the comparison is still needed.
 */
export function renderCompare(app, entry, mode) {
  const { els } = app;
  const shown = Boolean(app.desktop && entry?.output?.path && mode === "converted");
  els.compareBox.hidden = !shown;
  if (!shown) return false;
  const view = compareView(app.state);
  els.compareToggle.setAttribute("aria-pressed", String(view.on));
  els.compareToggle.textContent = view.on ? "Hide comparison" : "Compare with source";
  els.compareControls.hidden = !view.on;
  els.compareStage.hidden = !view.on;
  if (!view.on) {
    els.compareFigures.textContent = "";
    return false;
  }
  els.compareLayout.value = view.layout;
  els.compareZoom.value = view.zoom;
  els.compareAlpha.checked = view.alpha;
  const held = comparisonOf(entry);
  if (!held || held.loading) {
    els.compareFigures.textContent = "Measuring every level…";
    return !held;
  }
  if (held.error) {
    els.compareFigures.textContent = `Could not compare: ${held.error}`;
    return false;
  }
  const levels = held.data.levels;
  fill(els.compareLevel, levelOptions(held.data));
  const index = Math.min(view.level, levels.length - 1);
  els.compareLevel.value = String(index);
  const level = levels[index];
  els.compareFigures.textContent = levelFiguresText(level, held.data.colourChannels);
  els.compareStage.classList.toggle("slider", view.layout === "slider");
  els.compareSlider.hidden = view.layout !== "slider";
  sizeCanvases(els, level, view.zoom);
  const redraw = () => app.schedule();
  const sourceUrl = entry.pictures?.original?.url ?? entry.url;
  const source = sourceUrl ? loaded(sourceUrl, redraw) : null;
  const result = level.url ? loaded(level.url, redraw) : null;
  draw(els.compareSource, source, level.width, level.height, view.alpha);
  draw(els.compareResult, result, level.width, level.height, view.alpha);
  els.compareResultCaption.textContent = held.data.format ? `DDS level ${level.level} · ${held.data.format}` : `DDS level ${level.level}`;
  els.compareSource.style.clipPath = view.layout === "slider" ? `inset(0 ${100 - Number(els.compareSlider.value)}% 0 0)` : "";
  return false;
}

/** The section's controls. */
export function wireCompare(app, activeEntry) {
  const { els, state } = app;
  fillCompareSelects(els);
  const change = (apply) => () => {
    apply(compareView(state));
    app.refresh();
  };
  els.compareToggle.addEventListener("click", change((v) => {
    v.on = !v.on;
  }));
  els.compareLayout.addEventListener("change", change((v) => {
    v.layout = els.compareLayout.value;
  }));
  els.compareZoom.addEventListener("change", change((v) => {
    v.zoom = els.compareZoom.value;
  }));
  els.compareAlpha.addEventListener("change", change((v) => {
    v.alpha = els.compareAlpha.checked;
  }));
  els.compareLevel.addEventListener("change", change((v) => {
    v.level = Number(els.compareLevel.value);
  }));
  els.compareSlider.addEventListener("input", () => {
    if (activeEntry()) app.refresh();
  });
}
