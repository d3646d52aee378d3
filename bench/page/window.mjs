// The page in the real window: quillmoor-texmint under a private X server,
// driven through WebKitWebDriver. A folder of real textures is picked in the
// folder chooser; once the checks are done, clicks on a row, a row's check
// box, a filter and Apply are timed from the input event to the next frame
// inside the page, beside a click on a part of the page without a handler
// (the reference: what a frame costs in this window), and the web
// processes' memory (PSS) is read.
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

const TICKS_PER_SECOND = 100;

/** CPU milliseconds used so far by the program's web processes. */
function webCpuMs(driverPid) {
  const tree = processTree();
  const launched = descendants(driverPid, tree).filter((pid) => commandOf(pid) === program);
  let ticks = 0;
  for (const pid of launched.flatMap((p) => descendants(p, tree))) {
    if (!/WebKitWebProcess$/.test(commandOf(pid))) continue;
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // the process ended meanwhile
    }
  }
  return (ticks * 1000) / TICKS_PER_SECOND;
}

/** PSS of the program's web processes (WebKitWebProcess), and of the program with all its children. */
function memory(driverPid) {
  const tree = processTree();
  const launched = descendants(driverPid, tree).filter((pid) => commandOf(pid) === program);
  const all = launched.flatMap((pid) => descendants(pid, tree));
  const web = all.filter((pid) => /WebKitWebProcess$/.test(commandOf(pid)));
  return { web: web.reduce((sum, pid) => sum + pssMiB(pid), 0), all: all.reduce((sum, pid) => sum + pssMiB(pid), 0) };
}

// Times from the input event to the next frame, and to the end of the page's own handlers.
const TIMER = `
  if (!window.__bench) {
    const frames = [];
    const handlers = [];
    let pending = false;
    let start = 0;
    for (const type of ["click", "change"]) {
      document.addEventListener(type, (event) => {
        if (pending) return;
        pending = true;
        start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => { frames.push(performance.now() - start); pending = false; }, 0));
      }, { capture: true });
      window.addEventListener(type, () => { if (pending && handlers.length < frames.length + 1) handlers.push(performance.now() - start); });
    }
    window.__bench = { frames, handlers, idle: () => !pending };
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

const selectors = {
  "reference (no handler)": ".brand .caption",
  "row select": "#rows tr[data-id] td.dims",
  "row tick": "#rows tr[data-id] .rowCheck",
  filter: '#filters [data-filter="all"], #filters [data-filter="review"]',
  "bulk apply": "#applyBulk",
};

/** Clicks `n` elements of `css` in turn; answers { times, handlers, cpu } (ms to the next frame, ms in the page's handlers, web process CPU ms per click). */
async function timed(session, css, n, before = null) {
  const times = [];
  const handlers = [];
  const cpuBefore = webCpuMs(driver.pid);
  for (let i = 0; i < n; i += 1) {
    if (before) await session.run(before, i);
    await session.run("window.__bench.frames.length = 0; window.__bench.handlers.length = 0");
    const elements = await session.command("POST", "/elements", { using: "css selector", value: css });
    // The first rows only: those further down may lie under the fixed footer.
    const element = Object.values(elements[i % Math.min(6, elements.length)])[0];
    await session.command("POST", `/element/${element}/click`, {});
    await session.waitFor("return window.__bench.idle() && window.__bench.frames.length > 0", 5000);
    const [frame, handler] = await session.run("return [window.__bench.frames[0], window.__bench.handlers[0] ?? null]");
    times.push(frame);
    if (handler !== null) handlers.push(handler);
    await sleep(100);
  }
  return { times, handlers, cpu: (webCpuMs(driver.pid) - cpuBefore) / n };
}

/** Adds one pass's figures to those of a layout. */
function add(into, name, pass) {
  const kept = (into[name] ??= { times: [], handlers: [], cpu: [] });
  kept.times.push(...pass.times);
  kept.handlers.push(...pass.handlers);
  kept.cpu.push(pass.cpu);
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
  const emptyBefore = webCpuMs(driver.pid);
  await sleep(3000);
  const emptyCpu = (webCpuMs(driver.pid) - emptyBefore) / 3;
  await pickFolder(session);
  const count = await until(async () => {
    const text = await session.run("return document.querySelector('#rows tr[data-id]') ? document.getElementById('count').textContent : ''");
    return /^[1-9]\d* textures?$/.test(text) && text;
  }, 120000, "the textures are listed");
  await until(() => session.run("return document.getElementById('summaryLine').textContent === 'Ready to review and convert.'"), 1200000, "the checks end");
  await sleep(2000);
  await session.run(TIMER);
  const idleBefore = webCpuMs(driver.pid);
  await sleep(3000);
  const idleCpu = (webCpuMs(driver.pid) - idleBefore) / 3;
  // The same clicks with the rows grouped by folder and not, in interleaved passes.
  const results = { grouped: {}, flat: {} };
  const perPass = Math.max(1, Math.ceil(rounds / 2));
  for (const layout of ["grouped", "flat", "flat", "grouped"]) {
    const grouped = await session.run("return document.getElementById('groupByFolder').checked");
    if (grouped !== (layout === "grouped")) {
      await session.run("const g = document.getElementById('groupByFolder'); g.checked = !g.checked; g.dispatchEvent(new Event('change'))");
      await sleep(500);
    }
    for (const name of ["reference (no handler)", "row select", "row tick", "filter"]) {
      add(results[layout], name, await timed(session, selectors[name], perPass));
    }
    await session.run("document.getElementById('selectAll').checked || document.getElementById('selectAll').click()");
    // Each Apply changes every texture's size (Apply empties the lists it took).
    const size = `const s = document.getElementById('bulkResolution'); s.value = arguments[0] % 2 ? 'original' : '1024';
      s.dispatchEvent(new Event('change'))`;
    add(results[layout], "bulk apply", await timed(session, selectors["bulk apply"], perPass, size));
  }
  await sleep(1000);
  const loaded = memory(driver.pid);
  console.log(`real window: ${count} from ${folder}, ${2 * perPass} clicks each per layout; web process CPU at rest ${idleCpu.toFixed(0)} ms/s (empty page ${emptyCpu.toFixed(0)} ms/s)`);
  for (const [layout, figures] of Object.entries(results)) {
    console.log(`--- rows ${layout === "grouped" ? "grouped by folder" : "not grouped"}`);
    const reference = median(figures["reference (no handler)"].times);
    for (const [name, { times, handlers, cpu }] of Object.entries(figures)) {
      const m = median(times);
      const goal = name.startsWith("reference") ? "" : `  goal ≤ ${GOALS.click}${m <= GOALS.click ? "  met" : "  NOT MET"}`;
      const ratio = name.startsWith("reference") ? "" : `  ×${(m / reference).toFixed(1)} of the reference`;
      const handlerText = `${handlers.length ? `  (page's handlers ${median(handlers).toFixed(1)} ms)` : ""}  web process CPU ${median(cpu).toFixed(0)} ms/click`;
      console.log(`${`${name} to next frame`.padEnd(34)} ${m.toFixed(1).padStart(7)} ms (${spread(times)})${goal}${ratio}${handlerText}`);
    }
  }
  console.log(`${"web process memory".padEnd(28)} ${loaded.web.toFixed(1).padStart(7)} MiB  goal ≤ ${GOALS.memory}${loaded.web <= GOALS.memory ? "  met" : "  NOT MET"}  (empty page ${empty.web.toFixed(1)} MiB, ratio ${(loaded.web / empty.web).toFixed(2)}x; program and all its processes ${loaded.all.toFixed(1)} MiB)`);
} finally {
  if (session) await session.end().catch(() => {});
  driver.kill();
}
