// Walking dropped or chosen paths through the desktop program: the detailed scan, its
// progress while a big folder is looked through, and Cancel.

import { errorText } from "./texts.js";

const number = new Intl.NumberFormat("en-US");

/** "Looking through 1,204 folders · 36,911 files…" */
export function walkProgressText({ folders = 0, files = 0 } = {}) {
  const plural = (n, one, many) => `${number.format(n)} ${n === 1 ? one : many}`;
  return `Looking through ${plural(folders, "folder", "folders")} · ${plural(files, "file", "files")}…`;
}

/** The detailed answer, whichever form the shell gave (a plain list is the textures alone). */
export function readWalk(answer) {
  if (Array.isArray(answer)) return { textures: answer, dictionaries: [], problems: [], cancelled: false };
  return {
    textures: answer?.textures ?? [],
    dictionaries: answer?.dictionaries ?? [],
    problems: answer?.problems ?? [],
    cancelled: Boolean(answer?.cancelled),
  };
}

/** The message for what the walk could not take: one line each, the first few of many. */
export function problemsText(problems, shown = 8) {
  const lines = problems.slice(0, shown).map(({ path, reason }) => `${path}: ${reason}`);
  if (problems.length > shown) lines.push(`… and ${number.format(problems.length - shown)} more.`);
  return lines.join("\n");
}

export function problemsTitle(problems) {
  return problems.length === 1 ? "1 item was not added" : `${number.format(problems.length)} items were not added`;
}

/** Walks `paths`; `onProgress` receives the counts while it runs. Resolves to the walk's
 *  textures, dictionaries, problems and whether it was cancelled. */
export async function walkPaths(app, paths, onProgress) {
  const stop = await app.shell.listen("scan-progress", (counts) => onProgress?.(counts)).catch(() => null);
  try {
    return readWalk(await app.shell.invoke("scan_paths", { paths, detail: true }));
  } finally {
    stop?.();
  }
}

/** Asks the shell to stop the walk under way; it then answers as cancelled. */
export async function cancelWalk(app) {
  try {
    await app.shell.invoke("cancel_scan", {});
  } catch (error) {
    app.toast(errorText(error));
  }
}

/** Tells the user, in a message of the shell, what the walk could not take and why. */
export async function reportProblems(app, problems) {
  if (problems.length === 0) return;
  try {
    await app.shell.invoke("dialog|message", { title: problemsTitle(problems), message: problemsText(problems) });
  } catch {
    app.toast(`${problemsTitle(problems)}: ${problemsText(problems, 1)}`);
  }
}
