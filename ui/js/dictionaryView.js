// Texture dictionaries on the page: each .ytd a group of the batch's table
// (a group of kind "ytd", see groups.js: its header row with the graphics
// size, the 16 MiB flag and "Fit under 16 MiB" with where to write, then a
// row per texture inside, with its thumbnail), listed before the batch's own
// rows; the inspector for one of their textures (rendered from its data by
// the desktop program), and the actions: reading dropped dictionaries,
// fitting one, removing groups.

import {
  FIT_CHOOSER, addDictionaries, dictionaryFromRecord, findTexture, fitResultText,
  fitStatusText, graphicsShare, graphicsText, levelsText, newDictionaryPaths, relativeName, sizeText,
  textureChecks,
  texturesText,
} from "./dictionaries.js";
import { FIT_OUTPUTS } from "./options.js";
import { formatSize } from "./model.js";
import { optionsMarkup } from "./dom.js";
import { errorText, escapeHtml } from "./texts.js";
import { groupId } from "./groups.js";

const MAX_THUMBNAILS = 3;

function thumbMarkup(texture) {
  if (!texture.thumb.url) return `<div class="thumb extBox">${escapeHtml(texture.format)}</div>`;
  return `<img class="thumb" src="${escapeHtml(texture.thumb.url)}" alt="" decoding="async">`;
}

function fitControls(dictionary) {
  const path = escapeHtml(dictionary.path);
  if (dictionary.fit.running) {
    return `<span class="dictFitStatus">${escapeHtml(fitStatusText(dictionary.fit))}</span>` +
      `<button type="button" class="ghost danger dictFitCancel" data-path="${path}">Cancel</button>`;
  }
  if (!dictionary.over) return "";
  return `<select class="dictFitOutput" data-path="${path}" aria-label="Where the fitted dictionary goes">` +
    `${optionsMarkup(FIT_OUTPUTS, dictionary.fit.output)}</select>` +
    `<button type="button" class="dictFit" data-path="${path}">Fit under 16 MiB</button>`;
}

/** The content of a dictionary's header row (the table's group row holds it). */
export function dictionaryHeader(item) {
  return headerMarkup(item.dictionary, item.collapsed);
}

function headerMarkup(dictionary, collapsed) {
  const path = escapeHtml(dictionary.path);
  const over = dictionary.over;
  const facts = dictionary.error
    ? `<span class="dictError">${escapeHtml(dictionary.error)}</span>`
    : `<span class="dictFacts">${escapeHtml(texturesText(dictionary.textures.length))}` +
      `${dictionary.size === null ? "" : ` · ${escapeHtml(formatSize(dictionary.size))} file`}</span>` +
      `<span class="dictMeter${over ? " over" : ""}" role="meter" aria-label="Graphics size of this dictionary"` +
      ` aria-valuemin="0" aria-valuemax="1" aria-valuenow="${graphicsShare(dictionary).toFixed(3)}"` +
      ` aria-valuetext="${escapeHtml(graphicsText(dictionary))}"><span class="dictMeterFill"` +
      ` style="width: ${(graphicsShare(dictionary) * 100).toFixed(1)}%"></span></span>` +
      `<span class="dictBudget${over ? " overText" : ""}">${escapeHtml(graphicsText(dictionary))}</span>`;
  return `<div class="dictHeadBox${collapsed ? " collapsed" : ""}" data-path="${path}">` +
    `<span class="dictChevron" aria-hidden="true"></span>` +
    `<span class="dictKind">YTD</span>` +
    `<span class="dictName" title="${path}">${escapeHtml(dictionary.relativePath)}</span>${facts}` +
    `<span class="dictActions">${fitControls(dictionary)}` +
    `<button type="button" class="ghost dictRemove" data-path="${path}" title="Take it off the page (the file stays)">Remove</button>` +
    `</span></div>`;
}

function textureMarkup(texture, active) {
  const id = escapeHtml(texture.id);
  return `<tr class="row dictTex${active ? " active" : ""}" data-texture="${id}">` +
    `<td class="checkCol"></td>` +
    `<td class="texCol"><div class="tex">${thumbMarkup(texture)}<div class="texText"><div class="texLine">` +
    `<div class="texName" title="${escapeHtml(texture.name)}">${escapeHtml(texture.name)}</div></div>` +
    `<div class="texMeta">${escapeHtml(`${formatSize(texture.bytes)} · ${texture.format}`)}</div></div></div></td>` +
    `<td>${escapeHtml(texture.format)}</td><td class="dims">${escapeHtml(sizeText(texture))}</td>` +
    `<td>${escapeHtml(levelsText(texture.levels))}</td><td class="outCol">${escapeHtml(formatSize(texture.bytes))}</td>` +
    `<td colspan="2"><span class="badge blue">In .ytd</span></td></tr>`;
}

/** The id of a dictionary's group row. */
export function dictionaryGroupId(path) {
  return groupId("ytd", path);
}

/**
 * The table's items for the dictionaries: per dictionary its group header
 * and, unless folded (`collapsed` holds group ids), a row per texture.
 */
export function dictionaryItems(state) {
  const items = [];
  for (const dictionary of state.dictionaries) {
    const id = dictionaryGroupId(dictionary.path);
    const collapsed = state.collapsed.has(id);
    items.push({ type: "group", id, kind: "ytd", key: dictionary.path, dictionary, collapsed });
    if (collapsed) continue;
    for (const texture of dictionary.textures) {
      items.push({ type: "markup", id: texture.id, markup: textureMarkup(texture, texture.id === state.activeTexture) });
    }
  }
  return items;
}

/** The dictionaries' textures that have rows now (the table draws those in view), for their thumbnails. */
export function texturesWithRows({ state, els }) {
  if (state.dictionaries.length === 0) return [];
  const textures = [];
  for (const row of els.rows.querySelectorAll("tr[data-texture]")) {
    const found = findTexture(state.dictionaries, row.dataset.texture);
    if (found) textures.push(found.texture);
  }
  return textures;
}

/** The inspector for a dictionary's texture; answers whether its preview is still to be made. */
export function renderTextureInspector({ els }, { dictionary, texture }) {
  const set = (el, text) => {
    if (el.textContent !== text) el.textContent = text;
  };
  // Drawn as the inspector draws a name (its markup kept), so that an entry shown next is drawn afresh.
  const name = escapeHtml(texture.name);
  if (els.previewName.__markup !== name) {
    els.previewName.innerHTML = name;
    els.previewName.__markup = name;
  }
  els.previewName.title = `${texture.name} in ${dictionary.path}`;
  els.problemBox.hidden = true;
  const { url, loading, error } = texture.picture;
  if (url && !error) {
    if (els.previewImg.getAttribute("src") !== url) els.previewImg.src = url;
    els.previewImg.hidden = false;
    els.previewBlank.hidden = true;
  } else {
    els.previewImg.hidden = true;
    if (els.previewImg.hasAttribute("src")) els.previewImg.removeAttribute("src");
    els.previewBlank.hidden = false;
    set(els.previewBlank, error ? `Preview unavailable: ${error}` : "Loading preview…");
    void loading;
  }
  els.previewTabs.hidden = true;
  els.resultBox.hidden = true;
  els.budgetBar.hidden = true;
  // A dictionary's texture is shown, not converted: no conversion settings (the controls would
  // still hold the texture shown before).
  els.settingsBox.hidden = true;
  for (const control of [els.typeSelect, els.resolution, els.compression, els.customW, els.customH]) {
    control.disabled = true;
  }
  els.customDims.hidden = true;
  set(els.metaFormat, `${texture.format} · ${levelsText(texture.levels)}`);
  set(els.metaSize, `${texture.width} × ${texture.height}`);
  set(els.metaAlpha, "—");
  set(els.metaType, "—");
  set(els.metaFileSize, formatSize(texture.bytes));
  set(els.metaBudget, graphicsText(dictionary));
  els.metaBudget.classList.toggle("warnText", dictionary.over);
  const lines = textureChecks(texture, dictionary)
    .map(({ text, tone }) => `<li class="${tone}">${escapeHtml(text)}</li>`)
    .join("");
  if (els.checks.__markup !== lines) {
    els.checks.innerHTML = lines;
    els.checks.__markup = lines;
  }
  return !url && !loading && !error;
}

async function renderedUrl(app, command, texture) {
  const png = await app.shell.invoke(command, { path: texture.dictionary, texture: texture.name });
  return app.shell.toUrl(png);
}

/** The inspector's picture of a dictionary's texture, made once. */
export async function requestTexturePreview(app, texture) {
  const picture = texture.picture;
  if (picture.url || picture.loading || picture.error || !app.shell) return;
  picture.loading = true;
  app.schedule();
  try {
    picture.url = await renderedUrl(app, "generate_preview", texture);
  } catch (error) {
    picture.error = errorText(error);
  }
  picture.loading = false;
  app.refresh();
}

/** Thumbnails for the dictionaries' rows, a few at a time. */
export function createTextureThumbnails(app) {
  let wanted = [];
  let inFlight = 0;
  const needs = (t) => !t.thumb.url && !t.thumb.loading && !t.thumb.error;
  function pump() {
    while (inFlight < MAX_THUMBNAILS && wanted.length > 0) {
      const texture = wanted.shift();
      if (!needs(texture)) continue;
      inFlight += 1;
      texture.thumb.loading = true;
      renderedUrl(app, "generate_thumbnail", texture)
        .then((url) => {
          texture.thumb.url = url;
        })
        .catch(() => {
          texture.thumb.error = true;
        })
        .finally(() => {
          texture.thumb.loading = false;
          inFlight -= 1;
          app.schedule();
          pump();
        });
    }
  }
  return {
    want(textures) {
      wanted = textures.filter(needs);
      pump();
    },
  };
}

/**
 * Reads the dictionaries a walk found (or that were given by path) and adds
 * those the page does not hold yet. Answers how many were added.
 */
export async function takeDictionaries(app, found) {
  const paths = newDictionaryPaths(app.state.dictionaries, found);
  if (paths.length === 0) return 0;
  const records = await app.shell.invoke("read_dictionaries", { paths });
  const byPath = new Map(found.map((f) => [f.path, f]));
  const read = records.map((record) => dictionaryFromRecord(record, byPath.get(record.path)));
  for (const dictionary of read) {
    const held = app.state.dictionaries.some((d) => d.path === dictionary.path);
    if (dictionary.collapsed && !held) app.state.collapsed.add(dictionaryGroupId(dictionary.path));
  }
  const added = addDictionaries(app.state.dictionaries, read);
  app.refresh();
  return added;
}

function dictionaryOf(app, path) {
  return app.state.dictionaries.find((d) => d.path === path) ?? null;
}

/** Fits one dictionary under 16 MiB, written where its header's choice says. */
export async function fitDictionary(app, path) {
  const dictionary = dictionaryOf(app, path);
  if (!dictionary || dictionary.fit.running || !app.shell) return;
  const output = dictionary.fit.output;
  let customOutputDir = null;
  if (output === "custom") {
    let picked;
    try {
      picked = await app.shell.choose(FIT_CHOOSER);
    } catch (error) {
      app.toast(errorText(error));
      return;
    }
    if (picked.length === 0) {
      app.toast("Choose an output folder first.");
      return;
    }
    customOutputDir = picked[0];
  }
  dictionary.fit = { ...dictionary.fit, running: true, stage: null, cancelling: false };
  app.refresh();
  try {
    const report = await app.shell.invoke("fit_dictionary", { path, limitMiB: 16, output, customOutputDir });
    app.toast(fitResultText(report));
    // The fitted file joins the page (or, fitted in place, the dictionary is read again).
    if (report.output) {
      await takeDictionaries(app, [
        { path: report.output, size: null, relativePath: relativeName(dictionary, report.output) },
      ]);
      if (report.output === path) {
        const records = await app.shell.invoke("read_dictionaries", { paths: [path] });
        addDictionaries(app.state.dictionaries, records.map((r) => dictionaryFromRecord(r, dictionary)));
      }
    }
  } catch (error) {
    app.toast(`Could not fit ${dictionary.name}: ${errorText(error)}`);
  } finally {
    const now = dictionaryOf(app, path);
    if (now) now.fit = { ...now.fit, running: false, stage: null, cancelling: false };
    app.refresh();
  }
}

/** A `fit-progress` event: the stage the running fit has reached. */
export function fitProgress(app, payload) {
  const dictionary = dictionaryOf(app, payload?.path);
  if (!dictionary?.fit.running) return;
  dictionary.fit.stage = payload.stage;
  app.schedule();
}

export async function cancelFit(app, path) {
  const dictionary = dictionaryOf(app, path);
  if (!dictionary?.fit.running || dictionary.fit.cancelling) return;
  dictionary.fit.cancelling = true;
  app.refresh();
  try {
    await app.shell.invoke("cancel_fit", {});
  } catch (error) {
    app.toast(errorText(error));
  }
}

/** Wires the dictionaries' rows (in the table's body) and the shell's fit events. */
export function wireDictionaries(app) {
  const { els, state } = app;
  els.rows.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-path]");
    if (button) {
      const path = button.dataset.path;
      if (button.classList.contains("dictFit")) {
        fitDictionary(app, path);
      } else if (button.classList.contains("dictFitCancel")) {
        cancelFit(app, path);
      } else if (button.classList.contains("dictRemove")) {
        state.dictionaries = state.dictionaries.filter((d) => d.path !== path);
        state.collapsed.delete(dictionaryGroupId(path));
        if (state.activeTexture && !findTexture(state.dictionaries, state.activeTexture)) state.activeTexture = null;
        app.refresh();
      }
      return;
    }
    if (event.target.closest("select")) return;
    const row = event.target.closest("tr[data-texture]");
    if (row) {
      state.activeTexture = row.dataset.texture;
      app.refresh();
    }
  });
  els.rows.addEventListener("change", (event) => {
    const select = event.target.closest("select.dictFitOutput");
    const dictionary = select && dictionaryOf(app, select.dataset.path);
    if (dictionary) dictionary.fit.output = select.value;
  });
  els.rows.addEventListener(
    "error",
    (event) => {
      const img = event.target;
      if (!(img instanceof HTMLImageElement)) return;
      const found = findTexture(state.dictionaries, img.closest("tr[data-texture]")?.dataset.texture);
      if (found) {
        found.texture.thumb = { url: null, loading: false, error: true };
        app.schedule();
      }
    },
    true,
  );
  if (app.desktop) app.shell.listen("fit-progress", (payload) => fitProgress(app, payload)).catch(() => {});
}
