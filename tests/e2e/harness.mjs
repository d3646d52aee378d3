// What every end-to-end suite needs: the program under WebKitWebDriver in the private X
// server of scripts/test.d/40-e2e.sh, the X tools that look at and drive its window, and the
// screenshots a person looks at afterwards.
//
// Environment (set by scripts/test.d/40-e2e.sh): DISPLAY, TEXMINT_BIN, X11_HELPER,
// E2E_ARTIFACTS (a folder for screenshots).
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { Session } from "./webdriver.mjs";

export const BIN = process.env.TEXMINT_BIN;
export const HELPER = process.env.X11_HELPER;
export const ARTIFACTS = process.env.E2E_ARTIFACTS ?? join(tmpdir(), "texmint-e2e-artifacts");
export const TITLE = "Quillmoor Texmint";

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function until(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(100);
  }
}

export function x(command, ...args) {
  return execFileSync(command, args, { encoding: "utf8", timeout: 10000 }).trim();
}

export function tryX(command, ...args) {
  try {
    return x(command, ...args);
  } catch {
    return "";
  }
}

/** The visible windows whose name matches `pattern`, as ids. */
export function windows(pattern) {
  return tryX("xdotool", "search", "--onlyvisible", "--name", pattern).split("\n").filter(Boolean);
}

export function geometry(id) {
  const info = x("xwininfo", "-id", id);
  const field = (name) => Number(info.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1]);
  return {
    x: field("Absolute upper-left X"),
    y: field("Absolute upper-left Y"),
    width: field("Width"),
    height: field("Height"),
  };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Saves what the X server shows of the window `id`, as a user would see it. */
export function saveShot(name, id) {
  mkdirSync(ARTIFACTS, { recursive: true });
  const png = execFileSync("import", ["-window", id, "png:-"], { timeout: 20000 });
  writeFileSync(join(ARTIFACTS, `${name}.png`), png);
}

/** Waits for a child to end; resolves with its exit code, or null after `ms`. */
export function exitOf(child, ms) {
  return new Promise((resolve) => {
    if (child.exitCode !== null) return resolve(child.exitCode);
    const timer = setTimeout(() => resolve(null), ms);
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve(code);
    });
  });
}

/** The processes whose command line mentions `text`. */
export function processesMentioning(text) {
  const found = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      if (readFileSync(`/proc/${name}/cmdline`, "latin1").includes(text)) found.push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

/**
 * The program's private folder under the temporary directory `temp`: "QuillmoorTexmint", or
 * "QuillmoorTexmint-<uid>" where other users may change `temp` (as /tmp).
 */
export function privateRoot(temp = tmpdir()) {
  const info = statSync(temp);
  const uid = process.getuid();
  const shared = (info.mode & 0o022) !== 0 || (info.uid !== uid && info.uid !== 0);
  return join(temp, shared ? `QuillmoorTexmint-${uid}` : "QuillmoorTexmint");
}

/** The work folders the program has open under the temporary directory `temp`. */
export function workFolders(temp = tmpdir()) {
  try {
    return readdirSync(join(privateRoot(temp), "convert"));
  } catch {
    return [];
  }
}

/** Starts WebKitWebDriver and a session of the program; `env` for both. */
export async function startProgram(env = process.env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: ["ignore", "ignore", "inherit"], env });
  const base = `http://127.0.0.1:${port}`;
  await until(() => fetch(`${base}/status`).then((r) => r.ok, () => false), 15000, "WebKitWebDriver answers");
  const session = await Session.start(base, {
    browserName: "quillmoor-texmint",
    "webkitgtk:browserOptions": { binary: BIN, args: ["--automation"] },
  });
  await session.waitFor("return document.readyState === 'complete'");
  return { driver, session };
}

/** Clicks `button` (a page button that opens a folder chooser titled `title`) and picks
 *  `folder` in the chooser by typing its path, as a user would. */
export async function pickFolder(session, button, title, folder) {
  await session.click(button);
  const dialog = await until(() => windows(`^${title}$`)[0], 10000, `the chooser "${title}" opens`);
  await sleep(1500); // the chooser fills its lists before it takes keys
  x("xdotool", "windowfocus", "--sync", dialog);
  x("xdotool", "key", "ctrl+l");
  await sleep(300);
  x("xdotool", "type", "--delay", "5", folder);
  await sleep(500);
  x("xdotool", "key", "Delete"); // drops what the entry's completion may have appended
  x("xdotool", "key", "Return");
  await until(() => !windows(`^${title}$`)[0], 10000, `the chooser "${title}" closes`);
}
