// The page at real scale: 5,000 records from a scripted bridge in Debian's
// Chromium. Measures, in one run and over interleaved rounds, the time from
// the scan's answer to painted rows, and from an input event to the next
// frame for a row tick, a filter, selecting a row and a bulk apply (also a
// row selected while the pixel checks run); the page's memory (PSS of the
// renderer process once the checks are done, after a garbage collection, and
// before it) and its main-thread work per action (CDP TaskDuration).
// The reference is a click on a part of the page that has no handler: the
// cost of a frame itself (main-thread work is printed beyond it, since the
// driver's own polling runs there too). Prints medians with min–max, ratios
// to the reference frame, and whether each goal is met, for the rows grouped
// by folder (the corpus's 40 folders make that the default) and not grouped,
// in interleaved rounds.
//
//   node bench/page/bench.mjs [records] [rounds]

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const UI_TESTS = fileURLToPath(new URL("../../tests/ui/", import.meta.url));
const require = createRequire(UI_TESTS);
const { chromium } = require("playwright-core");
const { startAssetServer, startPageServer } = await import(`${UI_TESTS}support/server.mjs`);
const { installBridge } = await import(`${UI_TESTS}support/bridge.mjs`);
const { corpus } = await import(`${UI_TESTS}support/corpus.mjs`);
const { png, warmOpaque } = await import(`${UI_TESTS}support/images.mjs`);

const count = Number(process.argv[2] ?? 5000);
const rounds = Number(process.argv[3] ?? 7);
const PREVIEWS = "C:\\Temp\\QuillmoorTexmint\\previews\\";
const GOALS = { scan: 1000, tick: 50, filter: 50, select: 50, bulk: 50, memory: 200 };

/** In the page: input-to-next-frame times, and the frame in which rows first appear. */
function installTimer() {
  const frames = [];
  const handlers = [];
  let pending = false;
  let started = 0;
  const afterFrame = (start) => {
    requestAnimationFrame(() => setTimeout(() => {
      frames.push(performance.now() - start);
      pending = false;
    }, 0));
  };
  for (const type of ["click", "change", "input"]) {
    document.addEventListener(type, (event) => {
      if (pending || !event.isTrusted) return;
      pending = true;
      started = event.timeStamp;
      afterFrame(event.timeStamp);
    }, { capture: true });
    // After the page's own handlers (they let events bubble): the script's share of the time.
    window.addEventListener(type, (event) => {
      if (pending && event.isTrusted && handlers.length < frames.length + 1) handlers.push(performance.now() - started);
    });
  }
  window.__bench = {
    frames,
    handlers,
    idle: () => !pending,
    /** Resolves with the time of the first frame after `#rows` holds a row. */
    rowsPainted: () => new Promise((resolve) => {
      const look = () => {
        if (document.querySelector("#rows tr[data-id]")) setTimeout(() => resolve(performance.now()), 0);
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    }),
  };
}

function pssMiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(rollup.match(/^Pss:\s+(\d+) kB/m)[1]) / 1024;
  } catch {
    return NaN;
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs) => `${Math.min(...xs).toFixed(1)}–${Math.max(...xs).toFixed(1)}`;

/** CPU seconds of each renderer process, by pid. */
async function rendererTimes(browser) {
  const cdp = await browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  await cdp.detach();
  return new Map(processInfo.filter((p) => p.type === "renderer").map((p) => [p.id, p.cpuTime]));
}

/** The renderer that worked most between two readings: the page's own. */
function busiest(before, after) {
  let best = null;
  for (const [pid, time] of after) {
    const grown = time - (before.get(pid) ?? 0);
    if (!best || grown > best.grown) best = { pid, grown };
  }
  return best?.pid;
}

async function main() {
  const records = corpus(count);
  const server = await startPageServer();
  const assets = await startAssetServer();
  const source = png(256, 256, warmOpaque);
  const thumb = png(38, 38, warmOpaque);
  const thumbnails = {};
  records.forEach((r, i) => {
    if (["png", "jpg", "bmp"].includes(r.ext)) assets.add(r.path, source);
    thumbnails[r.path] = `${PREVIEWS}${i}\\thumb.png`;
    assets.add(thumbnails[r.path], thumb);
  });
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--no-first-run", "--disable-extensions"],
  });
  const fresh = () => ({ scan: [], tick: [], filter: [], select: [], bulk: [], busySelect: [], reference: [], memory: [], memoryBeforeGc: [], heap: [], emptyMemory: [], tasks: {}, handlers: {} });
  // The corpus spans 40 folders, so the table is grouped by folder; every round also runs
  // the same actions with the rows ungrouped, interleaved.
  const results = { grouped: fresh(), flat: fresh() };
  try {
    for (let round = 0; round < rounds; round += 1) {
      for (const layout of round % 2 ? ["flat", "grouped"] : ["grouped", "flat"]) {
        await oneRound(browser, server, assets, records, thumbnails, results[layout], layout === "grouped");
      }
      process.stderr.write(`round ${round + 1}/${rounds} done\n`);
    }
  } finally {
    await browser.close();
    await assets.close();
    await server.close();
  }
  for (const [layout, r] of Object.entries(results)) {
    console.log(`--- rows ${layout === "grouped" ? "grouped by folder (40 folders)" : "not grouped"}`);
    report(r);
  }
}

async function oneRound(browser, server, assets, records, thumbnails, results, grouped) {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  const taskSeconds = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  await page.addInitScript(installBridge, { assetBase: assets.base, thumbnails, delayMs: 2 });
  await page.addInitScript(installTimer);
  await page.goto(server.url);
  await page.waitForFunction(() => window.__mock?.listening().length >= 5);
  const cpuBefore = await rendererTimes(browser);
  const emptyByPid = new Map([...cpuBefore.keys()].map((pid) => [pid, pssMiB(pid)]));

  // Scan answer to rows painted: the bridge answers 2 ms after the call.
  await page.evaluate((value) => {
    window.__recs = value;
    window.__mock.queue("scan_paths", { hold: true });
  }, records);
  const painted = page.evaluate(() => window.__bench.rowsPainted());
  await page.evaluate(() => window.__mock.emit("drag-drop", { paths: ["C:\\mods\\pack"], position: { x: 1, y: 1 } }));
  await page.waitForFunction(() => window.__mock.held.some((h) => h.cmd === "scan_paths" && !h.done));
  const answered = await page.evaluate(() => {
    const held = window.__mock.held.find((h) => h.cmd === "scan_paths" && !h.done);
    const at = performance.now();
    window.__mock.settle(held.index, { value: window.__recs });
    return at;
  });
  results.scan.push((await painted) - answered);
  const pid = busiest(cpuBefore, await rendererTimes(browser));
  results.emptyMemory.push(emptyByPid.get(pid) ?? NaN);

  // Input while the pixel checks and thumbnails are under way.
  const busy = await measure(page, taskSeconds, 3, (i) => page.locator("#rows tr[data-id] td.dims").nth(i % 5).click());
  results.busySelect.push(...busy.times);
  await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor({ timeout: 600000 });
  if ((await page.isChecked("#groupByFolder")) !== grouped) await page.click("#groupByFolder");

  const actions = {
    reference: (i) => page.locator(".brand .caption").click({ position: { x: 2 + (i % 3), y: 2 } }),
    tick: (i) => page.locator("#rows tr[data-id] .rowCheck").nth(2 + (i % 3)).click(),
    filter: (i) => page.locator(`#filters [data-filter="${i % 2 ? "all" : "normal"}"]`).click(),
    select: (i) => page.locator("#rows tr[data-id] td.dims").nth(i % 6).click(),
  };
  for (const [name, act] of Object.entries(actions)) {
    const { times, task, handlers } = await measure(page, taskSeconds, 6, act);
    results[name].push(...times);
    (results.tasks[name] ??= []).push(task);
    (results.handlers[name] ??= []).push(...handlers);
  }
  await page.locator('#filters [data-filter="all"]').click();
  await page.check("#selectAll");
  const bulk = await measure(page, taskSeconds, 4, async (i) => {
    await page.selectOption("#bulkResolution", i % 2 ? "original" : "1024");
    await page.evaluate(() => { window.__bench.frames.length = 0; });
    await page.click("#applyBulk");
  });
  results.bulk.push(...bulk.times);
  (results.handlers.bulk ??= []).push(...bulk.handlers);
  (results.tasks.bulk ??= []).push(bulk.task);
  await page.waitForTimeout(500);
  results.memoryBeforeGc.push(pssMiB(pid));
  await cdp.send("HeapProfiler.enable");
  await cdp.send("HeapProfiler.collectGarbage");
  await page.waitForTimeout(500);
  results.memory.push(pssMiB(pid));
  const metrics = (await cdp.send("Performance.getMetrics")).metrics;
  results.heap.push(metrics.find((m) => m.name === "JSHeapUsedSize").value / 1048576);
  await context.close();
}

/** Runs `act` n times, each after the page is idle; answers the input-to-frame times and main-thread ms per action. */
async function measure(page, taskSeconds, n, act) {
  const times = [];
  const handlerTimes = [];
  const before = await taskSeconds();
  for (let i = 0; i < n; i += 1) {
    await page.evaluate(() => { window.__bench.frames.length = 0; window.__bench.handlers.length = 0; });
    await act(i);
    await page.waitForFunction(() => window.__bench.idle() && window.__bench.frames.length > 0);
    const [frame, handler] = await page.evaluate(() => [window.__bench.frames[0], window.__bench.handlers.at(-1) ?? null]);
    times.push(frame);
    if (handler !== null) handlerTimes.push(handler);
    await page.waitForTimeout(60);
  }
  const task = ((await taskSeconds()) - before) * 1000 / n;
  return { times, task, handlers: handlerTimes };
}

function report(r) {
  const ref = median(r.reference);
  const line = (label, xs, goal, unit = "ms", task = null) => {
    const m = median(xs);
    const ratio = unit === "ms" && label !== "reference frame" ? `  ×${(m / ref).toFixed(1)} of a frame` : "";
    const refTask = median(r.tasks.reference);
    const cpu = task ? `  main thread ${label === "reference frame" ? median(task).toFixed(1) : `+${(median(task) - refTask).toFixed(1)}`} ms/action` : "";
    const verdict = goal ? (m <= goal ? "  met" : "  NOT MET") : "";
    const key = Object.keys(r).find((k) => r[k] === xs);
    const own = r.handlers[key]?.length ? `  script ${median(r.handlers[key]).toFixed(1)} ms` : "";
    console.log(`${label.padEnd(30)} ${m.toFixed(1).padStart(8)} ${unit} (${spread(xs)})${goal ? `  goal ≤ ${goal}` : ""}${verdict}${ratio}${own}${cpu}`);
  };
  console.log(`page benchmark: ${count} records, ${rounds} rounds (Chromium ${process.env.CHROMIUM ?? "/usr/bin/chromium"})`);
  line("reference frame", r.reference, null, "ms", r.tasks.reference);
  line("scan answer to rows painted", r.scan, GOALS.scan);
  line("row tick to next frame", r.tick, GOALS.tick, "ms", r.tasks.tick);
  line("filter to next frame", r.filter, GOALS.filter, "ms", r.tasks.filter);
  line("row select to next frame", r.select, GOALS.select, "ms", r.tasks.select);
  line("bulk apply (all) to next frame", r.bulk, GOALS.bulk, "ms", r.tasks.bulk);
  line("row select during checks", r.busySelect, GOALS.select);
  line("page memory (renderer PSS)", r.memory, GOALS.memory, "MiB");
  line("  the same before a collection", r.memoryBeforeGc, null, "MiB");
  line("  of it the script heap", r.heap, null, "MiB");
  console.log(`${"empty page memory".padEnd(30)} ${median(r.emptyMemory).toFixed(1).padStart(8)} MiB (${spread(r.emptyMemory)})  ratio ${(median(r.memory) / median(r.emptyMemory)).toFixed(2)}x`);
}

await main();
