// Start-up benchmark: time from launch to an interactive page, and the memory of the
// program with its web processes, for quillmoor-texmint beside a blank WebKitGTK window,
// alternating runs in one process. Prints medians and ratios (program / blank).
//
//   node bench.mjs <program> <blank window> [runs]
//
// "window up" is the part of that time until the WebDriver session stands, that is until
// the process runs and its web view exists.
// Interactive means: for the program, its first scan_paths answered through the bridge;
// for the blank window, its page loaded and answering a script. Memory is the summed
// PSS (from /proc/<pid>/smaps_rollup) of the launched process and all its descendants.
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";

import { Session } from "../../tests/e2e/webdriver.mjs";

const [program, blank, runsText = "5"] = process.argv.slice(2);
const runs = Number(runsText);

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

function childrenOf() {
  const map = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!map.has(parent)) map.set(parent, []);
      map.get(parent).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  return map;
}

function descendants(pid, map = childrenOf()) {
  return [pid, ...(map.get(pid) ?? []).flatMap((child) => descendants(child, map))];
}

function pssKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]);
  } catch {
    return 0;
  }
}

function commandOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0];
  } catch {
    return "";
  }
}

async function measure(base, driverPid, binary, browserName, interactive) {
  const started = process.hrtime.bigint();
  const session = await Session.start(base, {
    browserName,
    "webkitgtk:browserOptions": { binary, args: ["--automation"] },
  });
  const sessionMs = Number(process.hrtime.bigint() - started) / 1e6;
  await interactive(session);
  const ms = Number(process.hrtime.bigint() - started) / 1e6;
  await sleep(1000); // let the web processes settle before reading their memory
  const launched = descendants(driverPid).filter((pid) => commandOf(pid) === binary);
  const kib = launched.flatMap((pid) => descendants(pid)).reduce((sum, pid) => sum + pssKiB(pid), 0);
  await session.end();
  await sleep(500);
  return { ms, sessionMs, mib: kib / 1024 };
}

async function programInteractive(session) {
  for (;;) {
    const answer = await session
      .invoke("scan_paths", { paths: [] })
      .catch(() => ({ error: "not yet" }));
    if (answer && Array.isArray(answer.ok)) return;
    await sleep(5);
  }
}

async function blankInteractive(session) {
  await session.waitFor("return document.readyState === 'complete'", 30000);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const port = await freePort();
const driver = spawn("WebKitWebDriver", [`--port=${port}`], { stdio: "ignore" });
const base = `http://127.0.0.1:${port}`;
try {
  for (let i = 0; i < 100; i += 1) {
    if (await fetch(`${base}/status`).then((r) => r.ok, () => false)) break;
    await sleep(100);
  }
  // One warm-up of each, not counted: the first launch reads everything from disk.
  await measure(base, driver.pid, blank, "texmint-blank-window", blankInteractive);
  await measure(base, driver.pid, program, "quillmoor-texmint", programInteractive);
  const results = { program: [], blank: [] };
  for (let i = 0; i < runs; i += 1) {
    results.blank.push(await measure(base, driver.pid, blank, "texmint-blank-window", blankInteractive));
    results.program.push(await measure(base, driver.pid, program, "quillmoor-texmint", programInteractive));
  }
  const line = (name, list) =>
    `${name.padEnd(18)} start ${median(list.map((r) => r.ms)).toFixed(0).padStart(6)} ms   ` +
    `memory ${median(list.map((r) => r.mib)).toFixed(1).padStart(7)} MiB   ` +
    `(window up ${median(list.map((r) => r.sessionMs)).toFixed(0)} ms) ` +
    `(runs: ${list.map((r) => r.ms.toFixed(0)).join(", ")} ms)`;
  console.log(line("quillmoor-texmint", results.program));
  console.log(line("blank window", results.blank));
  const timeRatio = median(results.program.map((r) => r.ms)) / median(results.blank.map((r) => r.ms));
  const memoryRatio = median(results.program.map((r) => r.mib)) / median(results.blank.map((r) => r.mib));
  console.log(`ratio start ${timeRatio.toFixed(2)}x (goal 1.2x), memory ${memoryRatio.toFixed(2)}x (goal 1.3x)`);
} finally {
  driver.kill();
}
