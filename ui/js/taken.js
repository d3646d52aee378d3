// What Convert takes: the selection when there is one (all of it: the user
// chose those), else the batch without the textures that cannot or need not
// be converted: those whose pixels cannot be read, and those whose result is
// already up to date (outputs.js).

import { selectedEntries } from "./state.js";
import { isUpToDate } from "./outputs.js";

/** Whether an entry is left out of a conversion of the whole batch, and why ("unreadable", "upToDate"), or null. */
export function leftOutBecause(entry) {
  if (entry.status !== "converted" && entry.unreadable) return "unreadable";
  if (isUpToDate(entry)) return "upToDate";
  return null;
}

/**
 * { entries, selected, unreadable, upToDate }: the entries Convert sends, in
 * batch order, whether they are the selection, and how many of the batch it
 * leaves out for each reason.
 */
export function convertTaken(state) {
  if (state.selected.size > 0) return { entries: selectedEntries(state), selected: true, unreadable: 0, upToDate: 0 };
  const taken = { entries: [], selected: false, unreadable: 0, upToDate: 0 };
  for (const entry of state.files) {
    const why = leftOutBecause(entry);
    if (why) taken[why] += 1;
    else taken.entries.push(entry);
  }
  return taken;
}
