// What a group's header row shows (the kinds of group are in groups.js): for
// a folder, its name as dropped, how many textures it holds, the DDS data they
// make, a bar of its dictionary's graphics size against FiveM's 16 MiB, the
// over-budget flag and "Fit under 16 MiB". Markup only; the table places it.

import { DICTIONARY_LIMIT } from "./budget.js";
import { formatSize } from "./model.js";
import { countText, escapeHtml, folderMarkup } from "./texts.js";

/** "12 textures", or "3 of 12 shown" when a filter or search hides some. */
export function groupCountText(listed, total) {
  return listed < total ? `${listed} of ${total} shown` : countText(total);
}

/** The graphics size against the limit: "14.0 MiB of 16 MiB", "24.0 MiB, over 16 MiB". */
export function graphicsText(bytes, over) {
  return over ? `${formatSize(bytes)}, over 16 MiB` : `${formatSize(bytes)} of 16 MiB`;
}

function meterMarkup(bytes, over) {
  const share = Math.min(1, bytes / DICTIONARY_LIMIT);
  const text = graphicsText(bytes, over);
  return `<span class="meter${over ? " over" : ""}" role="meter" aria-label="Graphics size of this folder"` +
    ` aria-valuemin="0" aria-valuemax="${DICTIONARY_LIMIT}" aria-valuenow="${Math.min(bytes, DICTIONARY_LIMIT)}"` +
    ` aria-valuetext="${escapeHtml(text)}"><span class="meterFill" style="width: ${(share * 100).toFixed(1)}%"></span></span>`;
}

/** The header of a folder's group. */
export function folderHeader(item, facts) {
  const folder = facts.folders.get(item.key);
  const total = folder?.textures ?? item.listed;
  const bytes = folder?.graphicsBytes ?? 0;
  const over = Boolean(folder?.over);
  const fit = over
    ? `<button type="button" class="groupFit" data-fit="${escapeHtml(item.key)}" tabindex="-1">Fit under 16 MiB</button>`
    : "";
  return `<div class="groupHead"><span class="chevron" aria-hidden="true"></span>` +
    folderMarkup(item.label, { extraClass: "groupName", title: item.key }) +
    `<span class="groupFacts">${escapeHtml(groupCountText(item.listed, total))} · ${escapeHtml(formatSize(folder?.bytes ?? 0))}</span>` +
    meterMarkup(bytes, over) +
    `<span class="groupBudget${over ? " overText" : ""}">${escapeHtml(graphicsText(bytes, over))}</span>${fit}</div>`;
}
