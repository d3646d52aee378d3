// The page's elements by id, and filling the drop-down lists from their tables.

import { SELECT_OPTIONS } from "./options.js";
import { escapeHtml } from "./texts.js";

const IDS = [
  "drop", "dropTitle", "dropLine", "filesBtn", "folderBtn", "filesInput", "folderInput",
  "summary", "count", "summaryLine", "ready", "review", "issue",
  "grid", "detectBtn", "clearBtn", "filters", "selection", "selectedCount",
  "bulkType", "bulkResolution", "bulkAlpha", "applyBulk", "removeSelected",
  "selectAll", "rows", "empty",
  "previewName", "previewStage", "previewImg", "previewBlank", "previewTabs",
  "metaFormat", "metaSize", "metaAlpha", "metaType",
  "typeSelect", "resolution", "compression", "customDims", "customW", "customH", "checks",
  "footer", "outputText", "outputMode", "existing", "convert", "toast",
];

export function collectElements(doc = document) {
  const els = {};
  for (const id of IDS) {
    els[id] = doc.getElementById(id);
    if (!els[id]) throw new Error(`The page has no element "${id}".`);
  }
  return els;
}

export function optionsMarkup(options, chosen) {
  return options
    .map(([value, label]) => {
      const selected = value === chosen ? " selected" : "";
      return `<option value="${escapeHtml(value)}"${selected}>${escapeHtml(label)}</option>`;
    })
    .join("");
}

export function fillSelects(els) {
  for (const [id, options] of Object.entries(SELECT_OPTIONS)) {
    els[id].innerHTML = optionsMarkup(options, options[0][0]);
  }
}
