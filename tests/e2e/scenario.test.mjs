// A modder's session in the real window: a generated resource of about 170 textures (a car over
// 16 MiB, a HUD, two peds with the same names, a truncated PNG, an empty JPG, a 184-character
// name) picked in the folder chooser, looked through, fitted and converted. Screenshots of each
// state go to the artifacts (scenario-*.png).
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";

import { LONG_NAME, writeResource } from "./resource.mjs";
import { TITLE, geometry, pickFolder, saveShot, sleep, startProgram, until, windows, x } from "./harness.mjs";

/** Every file below `dir`, as paths relative to it. */
function filesBelow(dir, prefix = "") {
  return readdirSync(join(dir, prefix), { withFileTypes: true }).flatMap((d) =>
    d.isDirectory() ? filesBelow(dir, join(prefix, d.name)) : [join(prefix, d.name)]);
}

describe("a modder's resource in the window", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-scenario-"));
  const folder = join(root, "resource");
  let resource;
  let program;
  let windowId;
  const run = (script, ...args) => program.session.run(script, ...args);

  /** The listed rows: [name, second line, size cell, status, folder] of each. */
  const rows = () => run(`return [...document.querySelectorAll('#rows tr[data-id]')].map((tr) => [
    tr.querySelector('.texName').textContent, tr.querySelector('.texMeta').textContent,
    tr.querySelector('td.dims').textContent, tr.cells[7].textContent, tr.querySelector('.texFolder')?.textContent ?? ''])`);
  const rowByName = async (name) => (await rows()).filter(([n]) => n === name);
  const setSearch = (text) => run(`const s = document.getElementById('search'); s.value = arguments[0];
    s.dispatchEvent(new Event('input', { bubbles: true }))`, text);
  const settled = () => until(() => run(
    "return document.getElementById('summaryLine').textContent === 'Ready to review and convert.'"), 120000, "the checks end");

  before(async () => {
    resource = writeResource(folder);
    program = await startProgram();
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (program) {
      await program.session.end().catch(() => {});
      program.driver.kill();
    }
    rmSync(root, { recursive: true, force: true });
  });

  test("picked in the chooser: grouped by folder, the bad files Unreadable before any conversion", async () => {
    await pickFolder(program.session, "#folderBtn", "Add texture folder", folder);
    await until(async () => (await run("return document.getElementById('count').textContent")) === `${resource.count} textures`,
      30000, "every texture is listed");
    await settled();
    assert.equal(await run("return document.getElementById('groupByFolder').checked"), true, "several folders: grouped");
    const headers = await run("return [...document.querySelectorAll('#rows tr[data-group] .groupName')].map((e) => e.textContent)");
    assert.equal(headers[0], "resource/hud", headers.join(", "));
    saveShot("scenario-01-grouped", windowId);

    // The two bad files, before anything was converted: counted under Issues, with their reason.
    assert.equal(await run("return document.getElementById('issue').textContent"), "2");
    await run("document.querySelector('.chip[data-filter=\"issue\"]').click()");
    const bad = Object.fromEntries((await rows()).map(([name, meta, , status]) => [name, [meta, status]]));
    assert.deepEqual(Object.keys(bad).sort(), ["billboard_cut.png", "poster_empty.jpg"]);
    assert.equal(bad["billboard_cut.png"][1], "Unreadable");
    assert.match(bad["billboard_cut.png"][0], /bad PNG/);
    assert.equal(bad["poster_empty.jpg"][1], "Unreadable");
    assert.match(bad["poster_empty.jpg"][0], /empty/);
    await run("document.querySelector('#rows tr[data-id] td.dims').click()");
    assert.equal(await run("return document.getElementById('problemTitle').textContent"), "Unreadable");
    await sleep(300);
    saveShot("scenario-02-unreadable", windowId);
    await run("document.querySelector('#filters [data-filter=\"all\"]').click()");
  });

  test("rows say their folder: the same name in both peds is told apart", async () => {
    await run("const g = document.getElementById('groupByFolder'); g.checked = false; g.dispatchEvent(new Event('change'))");
    await setSearch(resource.shared.replace(".png", ""));
    const shared = await rowByName(resource.shared);
    assert.equal(shared.length, 2);
    const folders = shared.map((row) => row[4]).sort();
    assert.deepEqual(folders, ["resource/stream/peds/mp_f_freemode_01", "resource/stream/peds/mp_m_freemode_01"]);
    saveShot("scenario-03-folders", windowId);
    await setSearch("");
    await run("const g = document.getElementById('groupByFolder'); g.checked = true; g.dispatchEvent(new Event('change'))");
  });

  test("a search made while scrolled down shows its matches at the top", async () => {
    await run("document.getElementById('tableBox').scrollTop = 1e6");
    await sleep(300);
    await setSearch("jbib_diff_000");
    await sleep(300);
    assert.equal(await run("return document.getElementById('tableBox').scrollTop"), 0);
    const names = (await rows()).map(([name]) => name);
    assert.deepEqual(names, [resource.shared, resource.shared]);
    saveShot("scenario-04-search", windowId);
    await setSearch("");
  });

  test("the long name keeps its end; the car's fit shows its arrows", async () => {
    await setSearch("prop_billboard_weathered");
    const long = await run(`const row = [...document.querySelectorAll('#rows tr[data-id]')]
      .find((tr) => tr.querySelector('.texName').textContent === arguments[0]);
      if (!row) return null;
      const tail = row.querySelector('.texName .midTail');
      const head = row.querySelector('.texName .midHead');
      return [head.scrollWidth > head.clientWidth, tail.textContent];`, LONG_NAME);
    assert.deepEqual(long, [true, LONG_NAME.slice(-13)], "cut in the middle, its end shown");
    await setSearch("");

    await setSearch("stream/car");
    const car = await run(`return [...document.querySelectorAll('#rows tr[data-group]')]
      .find((tr) => tr.querySelector('.groupName').textContent.endsWith('stream/car'))?.querySelector('.groupFit') ? true : false`);
    assert.equal(car, true, "the car's folder is over 16 MiB and offers a fit");
    await run(`[...document.querySelectorAll('#rows tr[data-group]')]
      .find((tr) => tr.querySelector('.groupName').textContent.endsWith('stream/car')).querySelector('.groupFit').click()`);
    await until(() => run("return document.getElementById('toast').textContent.startsWith('This folder fits under 16 MiB now')"),
      10000, "the fit's message");
    const sizes = (await rows()).filter(([, , size]) => size.includes("→")).map(([, , size]) => size);
    assert.ok(sizes.length >= 1, "a fitted texture shows its target");
    for (const size of sizes) assert.match(size, /^2048×2048 → 1024×1024$/);
    saveShot("scenario-05-fitted", windowId);
    await setSearch("");
  });

  test("at 1000 × 700 the table and the inspector are both in view", async () => {
    x("xdotool", "windowsize", windowId, "1000", "700");
    await until(() => geometry(windowId).width === 1000, 5000, "the window is 1000 wide");
    await sleep(800);
    const fit = await run(`
      const box = document.getElementById('tableBox').getBoundingClientRect();
      const rowsInView = [...document.querySelectorAll('#rows tr[data-id], #rows tr[data-group]')]
        .filter((tr) => { const r = tr.getBoundingClientRect(); return r.top >= box.top && r.bottom <= box.bottom + 1; }).length;
      const stage = document.getElementById('previewStage').getBoundingClientRect();
      const facts = document.querySelector('.facts').getBoundingClientRect();
      const inspector = document.querySelector('.inspector').getBoundingClientRect();
      return { rowsInView, stage: stage.height, factsInView: facts.bottom <= inspector.bottom + 1 && stage.top >= inspector.top,
        side: inspector.left >= box.right, pageScroll: document.documentElement.scrollHeight - innerHeight };`);
    assert.ok(fit.rowsInView >= 8, `${fit.rowsInView} rows in view`);
    assert.ok(fit.stage >= 140 && fit.factsInView && fit.side, JSON.stringify(fit));
    assert.equal(fit.pageScroll, 0, "the page itself does not scroll");
    saveShot("scenario-06-1000x700", windowId);
    x("xdotool", "windowsize", windowId, "1440", "900");
    await until(() => geometry(windowId).width === 1440, 5000, "the window grows back");
  });

  test("converting: the unreadable files are left out, the summary stays in the result bar", async () => {
    assert.match(await run("return document.getElementById('convertScope').textContent"),
      new RegExp(`^Converts ${resource.count - 2} of ${resource.count} textures \\(2 unreadable`));
    await program.session.runAsync(`window.__failures = [];
      await window.__TEXMINT__.listen('convert-progress', (p) => {
        if (p.verdict === 'failed') window.__failures.push(p.path + ': ' + p.reason);
      });`);
    await run("document.getElementById('convert').click()");
    await until(() => run("return !document.getElementById('resultBar').hidden"), 180000, "the result bar");
    const text = await run("return document.getElementById('resultText').textContent");
    const failures = await run("return window.__failures");
    assert.match(text, new RegExp(`^${resource.count - 2} converted`), failures.join("\n"));
    const outputs = readdirSync(join(folder, resource.car, "DDS Output"));
    assert.ok(outputs.includes("body_d.dds"), outputs.join(", "));
    assert.ok(existsSync(join(folder, resource.peds[0], "DDS Output", resource.shared.replace(".png", ".dds"))));
    await sleep(300);
    saveShot("scenario-07-converted", windowId);
  });

  test("converting again converts nothing that is up to date and writes no numbered copy", async () => {
    await until(() => run("return document.getElementById('convertScope').textContent.startsWith('Nothing to convert')"),
      15000, "the results are planned as up to date");
    assert.equal(await run("return document.getElementById('convertScope').textContent"),
      `Nothing to convert (2 unreadable · ${resource.count - 2} up to date)`);
    const badges = await run("return [...document.querySelectorAll('#rows tr[data-id]')].map((tr) => tr.cells[7].textContent)");
    assert.ok(badges.includes("Converted") || badges.includes("Up to date"), badges.join(", "));
    await run("document.getElementById('convert').click()");
    await until(() => run("return document.getElementById('toast').textContent.startsWith('Nothing to convert')"), 5000, "the page says so");
    // Every result has its source's own name: none was written again as a numbered copy.
    const results = filesBelow(folder).filter((path) => path.endsWith(".dds")).sort();
    const expected = resource.converted.map((path) => join(dirname(path), "DDS Output", basename(path).replace(/\.[^.]+$/, ".dds"))).sort();
    assert.deepEqual(results, expected);
    // Dropped again, the results beside the sources are not taken for new textures.
    await pickFolder(program.session, "#folderBtn", "Add texture folder", folder);
    await until(() => run("return document.getElementById('toast').textContent === 'No new supported textures found.'"), 30000,
      "nothing new is found");
    assert.equal(await run("return document.getElementById('count').textContent"), `${resource.count} textures`);
    saveShot("scenario-08-rerun", windowId);
  });

  test("a chosen folder keeps the structure: both peds' textures keep their names", async () => {
    const out = join(root, "chosen-out");
    mkdirSync(out);
    await run("const m = document.getElementById('outputMode'); m.value = 'custom'; m.dispatchEvent(new Event('change'))");
    const dialog = await until(() => windows("^Choose DDS output folder$")[0], 10000, "the output chooser opens");
    await sleep(1500);
    x("xdotool", "windowfocus", "--sync", dialog);
    x("xdotool", "key", "ctrl+l");
    await sleep(300);
    x("xdotool", "type", "--delay", "5", out);
    await sleep(500);
    x("xdotool", "key", "Delete");
    x("xdotool", "key", "Return");
    await until(() => run("return document.getElementById('outputText').textContent.startsWith('Chosen folder:')"), 10000, "the folder is chosen");
    assert.equal(await run("return document.getElementById('keepFolders').checked"), true, "on: the peds share names");
    await until(() => run("return document.getElementById('convertScope').textContent.startsWith('Converts 166 of')"), 15000,
      "nothing is up to date in the new folder");
    saveShot("scenario-09-keep-folders", windowId);
    await run("document.getElementById('convert').click()");
    await until(() => run("return !document.getElementById('resultBar').hidden && !document.getElementById('cancelConvert').offsetParent"),
      180000, "the conversion ends");
    await until(() => existsSync(join(out, resource.peds[1], resource.shared.replace(".png", ".dds"))), 10000, "the second ped's result");
    // Each result below the chosen folder where its source is below the resource, with its own name.
    const written = filesBelow(out).sort();
    const expected = resource.converted.map((path) => path.replace(/\.[^.]+$/, ".dds")).sort();
    assert.deepEqual(written, expected);
    for (const ped of resource.peds) assert.ok(written.includes(join(ped, resource.shared.replace(".png", ".dds"))), ped);
    saveShot("scenario-10-kept", windowId);
  });
});
