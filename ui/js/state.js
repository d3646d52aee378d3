// The page's single state record: the batch, what the page shows of it, the
// output settings and the running conversion. Every control of the page reads
// its value from here; nothing else holds state.

export function createState() {
  return {
    files: [],
    /** Grows whenever entries join or leave the batch. */
    filesVersion: 0,
    active: null,
    /** The row the grid's keys are on: a texture's id or a group header's (groups.js); null: the active texture. */
    cursor: null,
    selected: new Set(),
    filter: "all",
    search: "",
    /** How the table groups its rows: "auto" (by folder when the batch spans several), "folder" or "none". */
    groupBy: "auto",
    /** Entries listed whatever the filter and search say, until either changes: those just acted on. */
    pinned: new Set(),
    /** Ids of the group headers whose rows are folded away. */
    collapsed: new Set(),
    /** Column the table is sorted by (null: batch order), and its direction. */
    sort: { key: null, descending: false },
    outputMode: "dds-folder",
    existingMode: "rename",
    customOutputDir: null,
    /** "Keep folder structure" below a chosen folder: the user's choice, or null (on when names are shared). */
    keepFolders: null,
    /** The selection bar's three lists, until Apply. */
    bulk: { type: "", resolution: "", alphaMode: "" },
    loadDone: 0,
    loadTotal: 0,
    previewMode: "original",
    /** The conversion under way (see progress.js), or null. */
    conversion: null,
    /** The last conversion's summary for the result bar ({ text, failed }), until dismissed. */
    result: null,
    /** What a conversion writes: "none" (DDS files) or "ytd" (one dictionary per folder). */
    packMode: "none",
    /** Texture dictionaries (.ytd) on the page (see dictionaries.js); not conversion sources. */
    dictionaries: [],
    /** The dictionary texture shown in the inspector (its id), or null: then the active entry. */
    activeTexture: null,
  };
}

export function findEntry(state, id) {
  if (id === null || id === undefined) return null;
  return state.files.find((entry) => entry.id === id) ?? null;
}

export function activeEntry(state) {
  return findEntry(state, state.active);
}

export function selectedEntries(state) {
  return state.files.filter((entry) => state.selected.has(entry.id));
}

/** Appends entries; the first of them becomes active when none is. */
export function addEntries(state, entries) {
  if (entries.length === 0) return;
  state.files.push(...entries);
  state.filesVersion += 1;
  if (!findEntry(state, state.active)) state.active = entries[0].id;
}

/**
 * Takes entries out of the batch, with their selection; when the active one
 * goes, the first remaining entry becomes active. Answers the removed ones.
 */
export function removeEntries(state, shouldGo) {
  const removed = state.files.filter(shouldGo);
  if (removed.length === 0) return removed;
  state.files = state.files.filter((entry) => !shouldGo(entry));
  state.filesVersion += 1;
  for (const entry of removed) {
    // Work still queued for it (a thumbnail) is passed over.
    entry.removed = true;
    state.selected.delete(entry.id);
    state.pinned?.delete(entry.id);
  }
  if (!findEntry(state, state.active)) state.active = state.files[0]?.id ?? null;
  return removed;
}
