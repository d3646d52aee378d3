// The page's elements by id, and filling the drop-down lists from their tables.

import { SELECT_HINTS, SELECT_OPTIONS } from "./options.js";
import { escapeHtml } from "./texts.js";

const IDS = [
  "drop", "dropTitle", "dropLine", "filesBtn", "folderBtn", "cancelScan", "filesInput", "folderInput",
  "summary", "count", "summaryLine", "budgetLine", "ready", "review", "issue", "overBudget",
  "grid", "detectBtn", "clearBtn", "search", "groupByFolder", "filters", "selection", "selectedCount", "selectedHidden",
  "bulkType", "bulkResolution", "bulkAlpha", "applyBulk", "fitSelection", "removeSelected",
  "tableBox", "batchTable", "selectAll", "rows", "noMatch", "empty", "showAll",
  "previewName", "problemBox", "problemTitle", "problemText", "previewStage", "previewImg", "previewBlank", "previewTabs",
  "resultBox", "resultPath", "openFolder",
  "compareBox", "compareToggle", "compareControls", "compareLevel", "compareLayout", "compareZoom", "compareAlpha",
  "compareStage", "compareSource", "compareResult", "compareResultCaption", "compareSlider", "compareFigures",
  "metaFormat", "metaSize", "metaAlpha", "metaType", "metaFileSize", "metaBudget", "budgetBar", "fitFolder",
  "settingsBox", "typeSelect", "resolution", "compression", "customDims", "customW", "customH", "mipsSelect", "mipsNote", "checks",
  "footer", "outputText", "outputMode", "keepFoldersField", "keepFolders", "existing", "progress", "progressFill", "progressText",
  "cancelConvert", "convert", "convertScope", "resultBar", "resultText", "showFailed", "dismissResult", "toast", "packMode",
  "inspector", "askDialog", "askText", "askYes", "askNo",
];

export function collectElements(doc = document) {
  const els = {};
  for (const id of IDS) {
    els[id] = doc.getElementById(id);
    if (!els[id]) throw new Error(`The page has no element "${id}".`);
  }
  return els;
}

export function optionsMarkup(options, chosen, hints = {}) {
  return options
    .map(([value, label]) => {
      const selected = value === chosen ? " selected" : "";
      const title = Object.hasOwn(hints, value) ? ` title="${escapeHtml(hints[value])}"` : "";
      return `<option value="${escapeHtml(value)}"${selected}${title}>${escapeHtml(label)}</option>`;
    })
    .join("");
}

export function fillSelects(els) {
  for (const [id, options] of Object.entries(SELECT_OPTIONS)) {
    els[id].innerHTML = optionsMarkup(options, options[0][0], SELECT_HINTS[id]);
  }
}
