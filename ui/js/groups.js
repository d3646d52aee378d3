// Groups of rows: the table lists items, texture rows and, when the batch is
// grouped, a header row before each group's textures. A kind of group says
// which group an entry belongs to, how the group is named and what its header
// row shows (the table places that row, see table.js).
// Folders are the first kind: a folder of sources becomes one texture
// dictionary, so its budget is the folder's. Another kind (a .ytd dictionary
// and the textures inside it) adds an entry to GROUP_KINDS with its own key
// and header, and the table lists it the same way: collapsing, keyboard and
// the windowed rows come with it.

import { folderHeader } from "./groupRows.js";
import { dictionaryHeader } from "./dictionaryView.js";

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

export const GROUP_KINDS = {
  folder: {
    keyOf: (entry) => entry.folder,
    /** How the group is named: the folder as the user dropped it ("car/stream"). */
    labelOf: (entry) => entry.folderLabel || entry.folder || "",
    /** The header row's content: (item, facts of the render) → markup. */
    header: folderHeader,
  },
  // A texture dictionary (.ytd) and its textures: listed before the batch's rows, whatever the
  // grouping (see dictionaryItems in dictionaryView.js); its textures are not conversion sources.
  ytd: {
    header: dictionaryHeader,
  },
};

/** The content of a group's header row (`item` from tableItems, `facts` of the render). */
export function groupHeaderMarkup(item, facts) {
  return GROUP_KINDS[item.kind].header(item, facts);
}

/** The id of a group's header row (never an entry id: those are UUIDs). */
export function groupId(kind, key) {
  return `group:${kind}:${key}`;
}

/** Whether the batch is listed in groups: the user's choice, else by folder when it spans several. */
export function groupingOf(groupBy, folderCount) {
  if (groupBy === "folder" || groupBy === "none") return groupBy === "folder" ? "folder" : null;
  return folderCount > 1 ? "folder" : null;
}

/**
 * The table's items for the listed `entries` (in their listed order):
 * without a grouping one { type: "entry", id, entry } each; with one, each
 * group's header { type: "group", id, kind, key, label, listed, collapsed }
 * before its entries, groups in the order of their names (as people read
 * them), a collapsed group without its entries. `collapsed` holds header ids.
 */
export function tableItems(entries, grouping, collapsed = new Set()) {
  if (!grouping) return entries.map((entry) => ({ type: "entry", id: entry.id, entry }));
  const kind = GROUP_KINDS[grouping];
  const groups = new Map();
  for (const entry of entries) {
    const key = kind.keyOf(entry);
    let group = groups.get(key);
    if (!group) {
      group = { key, label: kind.labelOf(entry), entries: [] };
      groups.set(key, group);
    }
    group.entries.push(entry);
  }
  const ordered = [...groups.values()].sort(
    (a, b) => collator.compare(a.label, b.label) || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0),
  );
  const items = [];
  for (const group of ordered) {
    const id = groupId(grouping, group.key);
    const closed = collapsed.has(id);
    items.push({
      type: "group", id, kind: grouping, key: group.key, label: group.label, listed: group.entries.length,
      collapsed: closed,
    });
    if (!closed) for (const entry of group.entries) items.push({ type: "entry", id: entry.id, entry, level: 2 });
  }
  return items;
}

/** The entries of `items` (texture rows only), in order. */
export function itemEntries(items) {
  const entries = [];
  for (const item of items) if (item.type === "entry") entries.push(item.entry);
  return entries;
}
