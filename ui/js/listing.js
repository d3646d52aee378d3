// Which entries the table lists, in which order: the filter, the search
// words and the column the user sorts by (batch order otherwise; ties keep
// batch order; unknown values go last in both directions).

import { TYPES } from "./options.js";
import { entryState, matchesFilter, matchesSearch, resolvedAlpha, searchWords } from "./model.js";
import { fivemBadge } from "./texts.js";

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/** Each entry's place in name order (names compare as people read them: "tex2" before "tex10"). */
export function nameRanks(files) {
  const order = [...files].sort((a, b) => collator.compare(a.name, b.name));
  return new Map(order.map((entry, rank) => [entry.id, rank]));
}

const TYPE_ORDER = new Map(TYPES.map(([type], i) => [type, i]));
const CHECK_ORDER = new Map(["✗ Unreadable", "! Resize", "! 4K", "? Check", "✓ Ready"].map((text, i) => [text, i]));
const STATE_ORDER = new Map(["issue", "review", "ready", "uptodate", "converted"].map((state, i) => [state, i]));
const ALPHA_ORDER = new Map([[false, 0], [true, 1]]);

/** The value each column sorts an entry by (null: unknown); `facts` holds name ranks and output costs. */
const SORT_VALUES = {
  name: (e, facts) => facts.ranks.get(e.id) ?? null,
  type: (e) => TYPE_ORDER.get(e.type) ?? null,
  size: (e) => (e.w > 0 && e.h > 0 ? e.w * e.h : null),
  alpha: (e) => ALPHA_ORDER.get(resolvedAlpha(e)) ?? null,
  output: (e, facts) => facts.costs.get(e.id)?.bytes ?? null,
  check: (e) => CHECK_ORDER.get(fivemBadge(e).text) ?? null,
  status: (e) => STATE_ORDER.get(entryState(e)) ?? null,
};

function sorted(entries, { key, descending }, facts) {
  const value = SORT_VALUES[key];
  if (!value) return entries;
  const keyed = entries.map((entry, index) => ({ entry, index, value: value(entry, facts) }));
  const sign = descending ? -1 : 1;
  keyed.sort((a, b) => {
    if (a.value === b.value) return a.index - b.index;
    if (a.value === null) return 1;
    if (b.value === null) return -1;
    return (a.value < b.value ? -1 : 1) * sign;
  });
  return keyed.map((k) => k.entry);
}

/**
 * The entries the table lists: those the filter and the search let through,
 * and those just acted on (`state.pinned`), which stay in view until the
 * filter or the search changes. `facts`: { ranks (nameRanks), costs (entry id
 * → output cost), overFolders (folders over the limit) }.
 */
export function visibleEntries(state, facts) {
  const words = searchWords(state.search);
  const pinned = state.pinned ?? new Set();
  const listed = state.files.filter(
    (entry) =>
      pinned.has(entry.id) || (matchesFilter(entry, state.filter, facts.overFolders) && matchesSearch(entry, words)),
  );
  return state.sort.key ? sorted(listed, state.sort, facts) : listed;
}

/** The next sort after a click on a column: ascending, then descending, then batch order. */
export function nextSort(sort, key) {
  if (sort.key !== key) return { key, descending: false };
  if (!sort.descending) return { key, descending: true };
  return { key: null, descending: false };
}
