// Events pushed by the desktop shell (the window's drag and drop).

/** Calls `handler` with each payload of `event`; resolves to a function that unsubscribes. */
export function listen(event, handler) {
  return window.__TEXMINT__.listen(event, handler);
}
