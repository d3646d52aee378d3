// The native file, folder and message dialogs.

import { invoke } from "./core.js";

/** Resolves to null when cancelled, else a path, or a list of paths when `multiple`. */
export function open(options = {}) {
  return invoke("dialog|open", options);
}

export function save(options = {}) {
  return invoke("dialog|save", options);
}

export function message(title, text) {
  return invoke("dialog|message", { title, message: text });
}
