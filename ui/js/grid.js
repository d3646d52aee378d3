// The table as one stop of the keyboard: a tree grid (folders hold their
// textures when the batch is grouped) whose rows are walked with
// the arrows, Home, End, Page Up and Page Down (the row in view as it moves),
// Space ticks a texture's check box or folds a group, Enter opens a texture
// in the inspector or folds a group, and Right and Left unfold and fold. The
// row the keys are on (`state.cursor`) is the texture in the inspector when
// it is a texture; a group's header can hold it too.

/** Where a key moves the cursor among `count` items from `at` (-1: none yet); `page` rows to a page. */
export function movedTo(key, at, count, page) {
  if (count === 0) return -1;
  const from = at < 0 ? -1 : at;
  const moves = {
    ArrowDown: from + 1,
    ArrowUp: at < 0 ? 0 : from - 1,
    Home: 0,
    End: count - 1,
    PageDown: from + Math.max(1, page),
    PageUp: at < 0 ? 0 : from - Math.max(1, page),
  };
  if (!(key in moves)) return at;
  return Math.min(count - 1, Math.max(0, moves[key]));
}

/** The index of the cursor's item: the cursor, else the active texture; -1 when neither is listed. */
export function cursorIndex(items, state) {
  const id = state.cursor ?? state.active;
  return items.findIndex((item) => item.id === id);
}

/**
 * Handles a key on the grid; answers whether it did. `actions`: activate(id), show(id) (a
 * dictionary's texture into the inspector),
 * toggleCheck(id), toggleGroup(id, open?), openInInspector(id), reveal(index),
 * pageRows() and refresh().
 */
export function gridKey(key, items, state, actions) {
  const at = cursorIndex(items, state);
  const item = at >= 0 ? items[at] : null;
  const next = movedTo(key, at, items.length, actions.pageRows());
  if (next !== at && next >= 0) {
    const target = items[next];
    state.cursor = target.id;
    actions.reveal(next);
    if (target.type === "entry") actions.activate(target.id);
    else if (target.type === "markup") actions.show(target.id);
    else actions.refresh();
    return true;
  }
  if (key === "ArrowDown" || key === "ArrowUp" || key === "Home" || key === "End" || key === "PageUp" || key === "PageDown") {
    return true;
  }
  if (!item) return false;
  if (item.type === "group") {
    if (key === " " || key === "Enter") actions.toggleGroup(item.id);
    else if (key === "ArrowRight" && item.collapsed) actions.toggleGroup(item.id);
    else if (key === "ArrowLeft" && !item.collapsed) actions.toggleGroup(item.id);
    else return false;
    return true;
  }
  // A dictionary's texture: shown in the inspector; it has no check box.
  if (item.type === "markup") {
    if (key !== "Enter") return false;
    actions.show(item.id);
    return true;
  }
  if (key === " ") actions.toggleCheck(item.id);
  else if (key === "Enter") actions.openInInspector(item.id);
  else return false;
  return true;
}
