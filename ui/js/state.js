// The page's single state record: the batch and what the page shows of it.

export function createState() {
  return {
    files: [],
    active: null,
    selected: new Set(),
    filter: "all",
    customOutputDir: null,
    loadDone: 0,
    loadTotal: 0,
    previewMode: "original",
  };
}

export function selectedEntries(state) {
  return state.files.filter((entry) => state.selected.has(entry.id));
}

export function findEntry(state, id) {
  return state.files.find((entry) => entry.id === id) ?? null;
}

/** Takes entries out of the batch, with their selection; answers the removed ones. */
export function removeEntries(state, shouldGo) {
  const removed = state.files.filter(shouldGo);
  state.files = state.files.filter((entry) => !shouldGo(entry));
  for (const entry of removed) state.selected.delete(entry.id);
  if (!state.files.some((entry) => entry.id === state.active)) state.active = null;
  return removed;
}
