// The page in the real window: quillmoor-texmint under a private X server,
// driven through WebKitWebDriver. A folder of real textures is picked in the
// folder chooser; once the checks are done, clicks on a row, a row's check
// box, a filter and Apply are timed from the input event to the next frame
// inside the page, and the web processes' memory (PSS) is read.
//
//   node bench/page/window.mjs <program> <texture folder> [rounds]
//
// Environment: DISPLAY (a private X server), GSETTINGS_BACKEND=memory.

import { execFileSync, spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { fileURLToPath } from "node:url";

const { Session } = await import(fileURLToPath(new URL("../../tests/e2e/webdriver.mjs", import.meta.url)));

const [program, folder, roundsText = "10"] = process.argv.slice(2);
const rounds = Number(roundsText);
const GOALS = { click: 50, memory: 500 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function freePort() {
  return new Promise((resolve) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(check, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await sleep(100);
  }
}

const x = (command, ...args) => execFileSync(command, args, { encoding: "utf8", timeout: 10000 }).trim();
const windows = (pattern) => {
  try {
    return x("xdotool", "search", "--onlyvisible", "--name", pattern).split("\n").filter(Boolean);
  } catch {
    return [];
  }
};

function processTree() {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  return children;
}

const descendants = (pid, tree) => [pid, ...(tree.get(pid) ?? []).flatMap((child) => descendants(child, tree))];
const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0];
  } catch {
    return "";
  }
};
const pssMiB = (pid) => {
  try {
    return Number(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(/^Pss:\s+(\d+) kB/m)[1]) / 1024;
  } catch {
    return 0;
  }
};

/** PSS of the program's web processes (WebKitWebProcess), and of the program with all its children. */
function memory(driverPid) {
  const tree = processTree();
  const launched = descendants(driverPid, tree).filter((pid) => commandOf(pid) === program);
  const all = launched.flatMap((pid) => descendants(pid, tree));
  const web = all.filter((pid) => /WebKitWebProcess$/.test(commandOf(pid)));
  return { web: web.reduce((sum, pid) => sum + pssMiB(pid), 0), all: all.reduce((sum, pid) => sum + pssMiB(pid), 0) };
}

const TIMER = `
  if (!window.__bench) {
    const frames = [];
    let pending = false;
    for (const type of ["click", "change"]) {
      document.addEventListener(type, (event) => {
        if (pending) return;
        pending = true;
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => { frames.push(performance.now() - start); pending = false; }, 0));
      }, { capture: true });
    }
    window.__bench = { frames, idle: () => !pending };
  }`;

async function pickFolder(session) {
  await session.click("#folderBtn");
  const dialog = await until(() => windows("^Add texture folder$")[0], 10000, "the folder chooser opens");
  await sleep(1500);
  x("xdotool", "windowfocus", "--sync", dialog);
  x("xdotool", "key", "ctrl+l");
  await sleep(300);
  x("xdotool", "type", "--delay", "5", folder);
  await sleep(500);
  x("xdotool", "key", "Delete");
  x("xdotool", "key", "Return");
}

async function timed(session, css, n) {
  const times = [];
  for (let i = 0; i < n; i += 1) {
    await session.run("window.__bench.frames.length = 0");
    const elements = await session.command("POST", "/elements", { using: "css selector", value: css });
    const element = Object.values(elements[i % elements.length])[0];
    await session.command("POST", `/element/${element}/click`, {});
    await session.waitFor("return window.__bench.idle() && window.__bench.frames.length > 0", 5000);
    times.push(await session.run("return window.__bench.frames[0]"));
    await sleep(100);
  }
  return times;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs) => `${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)}`;

const port = await freePort();
const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
const base = `http://127.0.0.1:${port}`;
let session;
try {
  await until(() => fetch(`${base}/status`).then((r) => r.ok, () => false), 15000, "WebKitWebDriver answers");
  session = await Session.start(base, {
    browserName: "quillmoor-texmint",
    "webkitgtk:browserOptions": { binary: program, args: ["--automation"] },
  });
  await session.waitFor("return document.readyState === 'complete'");
  await sleep(1000);
  const empty = memory(driver.pid);
  await pickFolder(session);
  const count = await until(async () => {
    const rows = await session.run("return document.getElementById('count').textContent");
    return /^\d+ textures?$/.test(rows) && rows;
  }, 30000, "the textures are listed");
  await until(() => session.run("return document.getElementById('summaryLine').textContent === 'Ready to review and convert.'"), 120000, "the checks end");
  await sleep(2000);
  await session.run(TIMER);
  const results = {
    "row select": await timed(session, "#rows tr[data-id] td.dims", rounds),
    "row tick": await timed(session, "#rows tr[data-id] .rowCheck", rounds),
    filter: await timed(session, '#filters [data-filter="all"], #filters [data-filter="review"]', rounds),
  };
  await session.run("document.getElementById('selectAll').click()");
  await session.run("const s = document.getElementById('bulkResolution'); s.value = '1024'; s.dispatchEvent(new Event('change'))");
  results["bulk apply"] = await timed(session, "#applyBulk", rounds);
  await sleep(1000);
  const loaded = memory(driver.pid);
  console.log(`real window: ${count} from ${folder}, ${rounds} clicks each`);
  for (const [name, times] of Object.entries(results)) {
    const m = median(times);
    console.log(`${`${name} to next frame`.padEnd(28)} ${m.toFixed(1).padStart(7)} ms (${spread(times)})  goal ≤ ${GOALS.click}${m <= GOALS.click ? "  met" : "  NOT MET"}`);
  }
  console.log(`${"web process memory".padEnd(28)} ${loaded.web.toFixed(1).padStart(7)} MiB  goal ≤ ${GOALS.memory}${loaded.web <= GOALS.memory ? "  met" : "  NOT MET"}  (empty page ${empty.web.toFixed(1)} MiB, ratio ${(loaded.web / empty.web).toFixed(2)}x; program and all its processes ${loaded.all.toFixed(1)} MiB)`);
} finally {
  if (session) await session.end().catch(() => {});
  driver.kill();
}
