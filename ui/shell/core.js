// Commands to the desktop shell and local paths as URLs the page may load.

const bridge = () => window.__TEXMINT__;

/** Sends a command with its named arguments; rejects with the shell's error text. */
export function invoke(cmd, args = {}) {
  return bridge().invoke(cmd, args);
}

/** The URL under which the shell serves the local file at `path`. */
export function convertFileSrc(path) {
  return bridge().convertFileSrc(path);
}
