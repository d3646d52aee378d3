// How each texture's mipmaps are made: the inspector's "Mipmaps" list (Auto,
// or one mode for this texture), what Auto makes of it under its current type
// (asked of the file's own pixels once, through `inspect_textures` with
// `mips`), and the mode its last conversion used. The texts are plain
// functions; the rest touches only the two elements of its own section.

/** The modes, value and label, in the list's order. */
export const MIP_MODES = [
  ["auto", "Auto (per texture)"],
  ["colour", "Colour (linear light)"],
  ["cutout", "Cutout (keep coverage)"],
  ["normal", "Normal map"],
  ["plain", "Plain"],
];

const LABELS = new Map(MIP_MODES);

export function mipModeLabel(mode) {
  return LABELS.get(mode) ?? String(mode);
}

/** What Auto makes of an entry under its type: { mode, reason }, or null while not known. */
export function autoMips(entry) {
  return entry.mipFacts?.[entry.type] ?? null;
}

/** The line under the list. */
export function mipsNoteText(entry, desktop) {
  const made = entry.output?.mips ? ` · Last conversion: ${mipModeLabel(entry.output.mips)}.` : "";
  if (entry.mips && entry.mips !== "auto") return `Chosen for this texture.${made}`;
  const auto = autoMips(entry);
  if (auto) return `Auto: ${mipModeLabel(auto.mode)}. ${auto.reason}${made}`;
  if (!desktop) return "Auto: decided from the type, name and pixels when converted.";
  if (entry.mipFactsError) return `Auto: decided from the type, name and pixels when converted.${made}`;
  return `Auto: reading the pixels…${made}`;
}

/** Whether the inspector should ask the file what Auto makes of it. */
export function wantsMipFacts(entry, desktop) {
  return Boolean(desktop && entry?.path && !entry.mipFacts && !entry.mipFactsLoading && !entry.mipFactsError);
}

/** Asks the file's pixels once, for the inspector's entry. */
export async function requestMipFacts(app, entry) {
  if (!wantsMipFacts(entry, app.desktop)) return;
  entry.mipFactsLoading = true;
  try {
    const answer = await app.shell.invoke("inspect_textures", { paths: [entry.path], mips: true });
    const facts = Array.isArray(answer) ? answer[0]?.mips : null;
    if (facts) entry.mipFacts = facts;
    else entry.mipFactsError = true;
  } catch {
    entry.mipFactsError = true;
  } finally {
    entry.mipFactsLoading = false;
    app.schedule();
  }
}

export function fillMipsSelect(els) {
  els.mipsSelect.innerHTML = MIP_MODES.map(([value, label]) => `<option value="${value}">${label}</option>`).join("");
}

export function renderMips(els, entry, desktop) {
  els.mipsSelect.disabled = !entry;
  if (!entry) {
    els.mipsNote.textContent = "";
    return;
  }
  if (els.mipsSelect.value !== entry.mips && document.activeElement !== els.mipsSelect) {
    els.mipsSelect.value = entry.mips ?? "auto";
  }
  const text = mipsNoteText(entry, desktop);
  if (els.mipsNote.textContent !== text) els.mipsNote.textContent = text;
}
