// The desktop shell as the page sees it. The page runs in desktop mode only
// when the shell has put its bridge object into the page; the wrapper modules
// are loaded on first use.

export function hasBridge(scope = window) {
  return Boolean(scope.__TEXMINT__);
}

export function createShell() {
  const loaded = new Map();
  const load = (name, importer) => {
    if (!loaded.has(name)) loaded.set(name, importer());
    return loaded.get(name);
  };
  const core = () => load("core", () => import("../shell/core.js"));
  const events = () => load("events", () => import("../shell/events.js"));
  const dialog = () => load("dialog", () => import("../shell/dialog.js"));

  return {
    invoke: async (cmd, args) => (await core()).invoke(cmd, args),
    toUrl: async (path) => (await core()).convertFileSrc(path),
    /** The path-to-URL conversion itself, for many paths at once. */
    urlMaker: async () => (await core()).convertFileSrc,
    /** Opens a chooser; resolves to a list of paths, empty when cancelled. */
    choose: async (options) => {
      const picked = await (await dialog()).open(options);
      if (picked === null || picked === undefined) return [];
      return Array.isArray(picked) ? picked : [picked];
    },
    listen: async (event, handler) => (await events()).listen(event, handler),
    /** Opens the folder holding `path` in the desktop's file manager. */
    openFolder: async (path) => (await core()).invoke("shell|open_folder", { path }),
  };
}
