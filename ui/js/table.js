// The batch table, rendered as a window over the listed items (texture rows
// and group header rows, see groups.js): only the rows in view (and a few
// around them) exist, between two spacer rows that keep the scroll height;
// every row has the same height. Rows are kept by item id and patched cell by
// cell, so a change to one entry touches that row only, and a focused check
// box or type list stays where it is.

import { TYPES } from "./options.js";
import { formatSize, ownSettings } from "./model.js";
import { groupHeaderMarkup } from "./groups.js";
import { optionsMarkup } from "./dom.js";
import {
  alphaCellText, dimensionsText, escapeHtml, fivemBadge, folderMarkup, middleMarkup, outputSizeText, ownSettingsText,
  copyNote, problemOf, rowTitle, statusBadge, targetText,
} from "./texts.js";

const COLUMNS = 8;
const OVERSCAN = 8;
const DEFAULT_ROW_HEIGHT = 44;

const badge = ({ text, tone }, title = null) =>
  `<span class="badge ${tone}"${title ? ` title="${escapeHtml(title)}"` : ""}>${escapeHtml(text)}</span>`;

function extBoxMarkup(ext) {
  return `<div class="thumb extBox">.${escapeHtml(String(ext).toUpperCase())}</div>`;
}

function thumbMarkup(entry) {
  const url = entry.thumb.url;
  if (!url) return extBoxMarkup(entry.ext);
  return `<img class="thumb" src="${escapeHtml(url)}" alt="" decoding="async">`;
}

function ownMarker(entry) {
  const own = ownSettings(entry);
  if (own.length === 0) return "";
  return `<span class="ownMark" title="${escapeHtml(ownSettingsText(entry, own))}" aria-label="Own settings"></span>`;
}

/** The row's second line: its folder, then its size and format, or why it failed or cannot be read. */
function metaLine(entry) {
  const problem = problemOf(entry);
  const copy = copyNote(entry);
  let facts;
  if (problem) facts = `<span class="texFacts texProblem">${escapeHtml(problem.text)}</span>`;
  else if (copy) facts = `<span class="texFacts texCopy">${escapeHtml(copy)}</span>`;
  else facts = `<span class="texFacts">${escapeHtml(`${formatSize(entry.size)} · ${String(entry.ext).toUpperCase()}`)}</span>`;
  if (!entry.folderLabel) return `<div class="texMeta">${facts}</div>`;
  const folder = folderMarkup(entry.folderLabel, { extraClass: "texFolder", title: entry.folder || entry.folderLabel });
  return `<div class="texMeta">${folder}${facts}</div>`;
}

function textureCell(entry) {
  const name = middleMarkup(entry.name, { tag: "div", extraClass: "texName", title: entry.relativePath });
  return `<div class="tex">${thumbMarkup(entry)}<div class="texText"><div class="texLine">` +
    `${name}${ownMarker(entry)}</div>${metaLine(entry)}</div></div>`;
}

function outputCell(cost, folder) {
  const size = `<div class="outSize">${escapeHtml(outputSizeText(cost))}</div>`;
  if (!folder?.over) return size;
  const title = `This folder makes a texture dictionary of ${formatSize(folder.graphicsBytes)}; FiveM warns above 16 MiB.`;
  return `${size}<span class="overFlag" title="${escapeHtml(title)}">over 16 MiB</span>`;
}

/** The source's size, and the size it will be written at when that differs: "2048×2048 → 1024×1024". */
function sizeCell(entry, cost) {
  const target = targetText(entry, cost, "×");
  if (!target) return escapeHtml(dimensionsText(entry, "×"));
  return `${escapeHtml(target.from)}<span class="target"> → ${escapeHtml(target.to)}</span>`;
}

/** The markup of each plain cell of a row (the check box and the type list are kept as controls). */
function plainCells(entry, facts) {
  const folder = facts.folders.get(entry.folder);
  const cost = facts.costs.get(entry.id);
  return {
    1: textureCell(entry),
    3: sizeCell(entry, cost),
    4: alphaCellText(entry),
    5: outputCell(cost, folder),
    6: badge(fivemBadge(entry)),
    7: badge(statusBadge(entry)),
  };
}

/** The markup of one whole row; its controls are reached by the mouse, the row itself by the grid's keys. */
function rowMarkup(entry, facts, { active, selected, cursor, level }, domId) {
  const id = escapeHtml(entry.id);
  const cells = plainCells(entry, facts);
  const title = rowTitle(entry);
  const classes = `row${active ? " active" : ""}${cursor ? " cursor" : ""}`;
  const levelAttr = level > 1 ? ` aria-level="${level}"` : "";
  return `<tr class="${classes}" id="${domId}" data-id="${id}" aria-selected="${selected}"${levelAttr}${title ? ` title="${escapeHtml(title)}"` : ""}>` +
    `<td class="checkCol"><input type="checkbox" class="rowCheck" data-id="${id}"${selected ? " checked" : ""} tabindex="-1" aria-label="Select ${escapeHtml(entry.name)}"></td>` +
    `<td class="texCol">${cells[1]}</td>` +
    `<td><select class="typeSel" data-id="${id}" tabindex="-1" aria-label="Type of ${escapeHtml(entry.name)}">${optionsMarkup(TYPES, entry.type)}</select></td>` +
    `<td class="dims">${cells[3]}</td><td>${cells[4]}</td><td class="outCol">${cells[5]}</td>` +
    `<td>${cells[6]}</td><td>${cells[7]}</td></tr>`;
}

function groupRowMarkup(item, facts, cursor, domId) {
  return `<tr class="groupRow${item.collapsed ? " collapsed" : ""}${cursor ? " cursor" : ""}" id="${domId}"` +
    ` data-group="${escapeHtml(item.id)}" aria-level="1" aria-expanded="${!item.collapsed}">` +
    `<td colspan="${COLUMNS}">${groupHeaderMarkup(item, facts)}</td></tr>`;
}

function spacer(position) {
  const row = document.createElement("tr");
  row.className = `spacer ${position}`;
  row.setAttribute("aria-hidden", "true");
  const cell = document.createElement("td");
  cell.colSpan = COLUMNS;
  row.append(cell);
  return row;
}

function parseRow(markup) {
  const holder = document.createElement("tbody");
  holder.innerHTML = markup;
  return holder.firstElementChild;
}

export function createTable(box, body) {
  const top = spacer("spacerTop");
  const bottom = spacer("spacerEnd");
  body.replaceChildren(top, bottom);
  /**
   * Rendered rows by item id: texture rows { tr, cells: { index: markup }, type, selected, active, title },
   * header rows { tr, markup }.
   */
  const rows = new Map();
  let rowHeight = DEFAULT_ROW_HEIGHT;
  let measured = false;
  /** Each item's row element id (item ids hold characters an id cannot). */
  const domIds = new Map();
  const domIdOf = (itemId) => {
    let id = domIds.get(itemId);
    if (!id) {
      id = `row${domIds.size + 1}`;
      domIds.set(itemId, id);
    }
    return id;
  };

  /**
   * Where the box is scrolled to: read once a render, before the render
   * writes anything (a read after a write would make the browser lay the page
   * out there and then, a second time in the frame).
   */
  function measure() {
    const head = body.offsetTop;
    return { scroll: Math.max(0, box.scrollTop - head), height: box.clientHeight };
  }

  function windowOf(count, { scroll, height }) {
    const first = Math.max(0, Math.floor(scroll / rowHeight) - OVERSCAN);
    const last = Math.min(count, Math.ceil((scroll + height) / rowHeight) + OVERSCAN);
    return { first, last: Math.max(first, last) };
  }

  function patch(row, entry, facts, flags) {
    const cells = plainCells(entry, facts);
    for (const [index, markup] of Object.entries(cells)) {
      if (row.cells[index] !== markup) {
        row.tr.cells[index].innerHTML = markup;
        row.cells[index] = markup;
      }
    }
    if (row.type !== entry.type) {
      row.tr.querySelector(".typeSel").value = entry.type;
      row.type = entry.type;
    }
    if (row.selected !== flags.selected) {
      row.tr.querySelector(".rowCheck").checked = flags.selected;
      row.tr.setAttribute("aria-selected", String(flags.selected));
      row.selected = flags.selected;
    }
    if (row.active !== flags.active) {
      row.tr.classList.toggle("active", flags.active);
      row.active = flags.active;
    }
    if (row.cursor !== flags.cursor) {
      row.tr.classList.toggle("cursor", flags.cursor);
      row.cursor = flags.cursor;
    }
    const title = rowTitle(entry);
    if (row.title !== title) {
      if (title) row.tr.title = title;
      else row.tr.removeAttribute("title");
      row.title = title;
    }
  }

  function create(entry, facts, flags) {
    const tr = parseRow(rowMarkup(entry, facts, flags, domIdOf(entry.id)));
    return { tr, cells: plainCells(entry, facts), type: entry.type, title: rowTitle(entry), ...flags };
  }

  /** A texture row moved into or out of a group: its level in the tree. */
  function setLevel(row, level) {
    if (row.level === level) return;
    if (level > 1) row.tr.setAttribute("aria-level", String(level));
    else row.tr.removeAttribute("aria-level");
    row.level = level;
  }

  function groupRow(item, facts, row, cursor) {
    // A row whose whole markup its item brings (a dictionary's texture), or a group's header.
    const markup = item.type === "markup" ? item.markup : groupRowMarkup(item, facts, cursor, domIdOf(item.id));
    if (row?.markup === markup) return row;
    const tr = parseRow(markup);
    if (row) row.tr.replaceWith(tr);
    return { tr, markup };
  }

  function drop(id, row) {
    if (row.tr.contains(document.activeElement)) box.focus({ preventScroll: true });
    row.tr.remove();
    rows.delete(id);
  }

  /**
   * Shows the window of `items` that is in view. `facts`: costs, folders
   * (see costs.js); `state` gives the selection and the active entry.
   * Answers the entries that have rows now, those in view first.
   */
  function render(items, state, facts, geometry = measure()) {
    const { first, last } = windowOf(items.length, geometry);
    const shown = items.slice(first, last);
    const wanted = new Set(shown.map((item) => item.id));
    for (const [id, row] of rows) if (!wanted.has(id)) drop(id, row);
    let cursor = top;
    const cursorId = state.cursor ?? state.active;
    for (const item of shown) {
      let row = rows.get(item.id);
      if (item.type === "group" || item.type === "markup") {
        row = groupRow(item, facts, row, item.id === cursorId);
      } else {
        const flags = {
          active: item.id === state.active, selected: state.selected.has(item.id), cursor: item.id === cursorId,
          level: item.level ?? 1,
        };
        if (row) {
          patch(row, item.entry, facts, flags);
          setLevel(row, flags.level);
        } else row = create(item.entry, facts, flags);
      }
      rows.set(item.id, row);
      if (cursor.nextSibling !== row.tr) cursor.after(row.tr);
      cursor = row.tr;
    }
    top.firstChild.style.height = `${first * rowHeight}px`;
    bottom.firstChild.style.height = `${(items.length - last) * rowHeight}px`;
    if (!measured && shown.length > 0) {
      const height = rows.get(shown[0].id).tr.getBoundingClientRect().height;
      if (height > 0) {
        measured = true;
        if (Math.abs(height - rowHeight) > 0.5) {
          rowHeight = height;
          return render(items, state, facts, geometry);
        }
      }
    }
    return inViewFirst(shown, first, items.length, geometry);
  }

  function inViewFirst(shown, first, count, { scroll, height }) {
    const from = Math.floor(scroll / rowHeight) - first;
    const to = Math.min(count, Math.ceil((scroll + height) / rowHeight)) - first;
    const inView = shown.slice(Math.max(0, from), Math.max(0, to));
    const around = shown.filter((item, i) => i < from || i >= to);
    return [...inView, ...around].filter((item) => item.type === "entry").map((item) => item.entry);
  }

  /** Scrolls the box so that the row at `index` of the items is in view. */
  function reveal(index) {
    const head = body.offsetTop;
    const y = head + index * rowHeight;
    const headHeight = box.querySelector("thead")?.offsetHeight ?? 0;
    if (y - headHeight < box.scrollTop) box.scrollTop = y - headHeight;
    else if (y + rowHeight > box.scrollTop + box.clientHeight) box.scrollTop = y + rowHeight - box.clientHeight;
  }

  /** Rows that fit in the box's height: how far Page Up and Page Down go. */
  const pageRows = () => Math.max(1, Math.floor((box.clientHeight - (box.querySelector("thead")?.offsetHeight ?? 0)) / rowHeight) - 1);

  return {
    render,
    measure,
    reveal,
    pageRows,
    /** The element id of an item's row while it has one, else null. */
    domIdOf: (itemId) => (rows.has(itemId) ? domIdOf(itemId) : null),
    toTop: () => {
      box.scrollTop = 0;
    },
    rowOf: (id) => rows.get(id)?.tr ?? null,
  };
}
