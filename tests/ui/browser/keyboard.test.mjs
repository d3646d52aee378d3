// The page from the keyboard alone, and axe-core over its main states, with
// the scripted desktop bridge.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startAssetServer, startPageServer } from "../support/server.mjs";
import { installBridge } from "../support/bridge.mjs";
import { launch, newPage, rowNames, screenshot } from "../support/browser.mjs";
import { seriousViolations } from "../support/axe.mjs";

const ROOT = "/home/me/mods/resource";

function records(count) {
  const out = [];
  for (let i = 0; i < count; i += 1) {
    const folder = ["stream/car", "stream/peds/mp_m", "stream/peds/mp_f", "hud"][i % 4];
    const name = `tex_${String(i).padStart(3, "0")}_${["diff", "n", "spec", "d"][i % 4]}.dds`;
    const side = [4096, 1024, 512, 2048][i % 4];
    out.push({ path: `${ROOT}/${folder}/${name}`, name, relativePath: `${folder}/${name}`, ext: "dds", size: 100 + i, width: side, height: side, hasAlpha: i % 3 === 0 });
  }
  return out;
}

let server;
let assets;
let browser;

before(async () => {
  server = await startPageServer();
  assets = await startAssetServer();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await assets?.close();
  await server?.close();
});

async function open(viewport) {
  const page = await newPage(browser.context, viewport);
  await page.addInitScript(installBridge, { assetBase: assets.base });
  await page.goto(server.url);
  await page.waitForFunction(() => window.__mock?.listening().length >= 5);
  return page;
}

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  return el?.id || el?.className || el?.tagName;
});
const queue = (page, cmd, ...answers) => page.evaluate(([c, a]) => window.__mock.queue(c, ...a), [cmd, answers]);

/** Presses Tab until `id` has the focus; answers how many presses it took. */
async function tabTo(page, id, most = 60) {
  for (let presses = 1; presses <= most; presses += 1) {
    await page.keyboard.press("Tab");
    if ((await focused(page)) === id) return presses;
  }
  throw new Error(`${id} not reached in ${most} presses (at ${await focused(page)})`);
}

describe("the keyboard", () => {
  test("from the drop zone to a finished conversion without the mouse", async () => {
    const page = await open({ width: 1440, height: 900 });
    const batch = records(200);
    await queue(page, "dialog|open", { value: [ROOT] });
    await queue(page, "scan_paths", { value: { textures: batch, dictionaries: [], problems: [], cancelled: false } });
    assert.equal(await tabTo(page, "filesBtn"), 1, "Add Files comes first");
    await page.keyboard.press("Enter");
    await page.locator("#toast.show", { hasText: "200 textures added." }).waitFor();
    await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
    assert.equal(await focused(page), "filesBtn", "the focus is kept across the chooser and the walk");

    // The table is one stop, whatever the number of rows, and the keys walk it.
    const presses = await tabTo(page, "batchTable");
    assert.ok(presses <= 20, `${presses} presses from Add Files to the table`);
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.getElementById("rows").contains(document.activeElement)), false, "no stop inside the rows");
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focused(page), "batchTable");
    const first = await page.textContent("#previewName");
    await page.keyboard.press("ArrowDown");
    assert.notEqual(await page.textContent("#previewName"), first, "the next texture is in the inspector");
    await page.keyboard.press("End");
    const last = (await rowNames(page)).at(-1);
    assert.equal(await page.textContent("#previewName"), last);
    assert.ok(await page.locator("#tableBox").evaluate((box) => box.scrollTop > 0), "the last row was brought into view");
    await page.keyboard.press("Home");
    const header = await page.evaluate(() => document.getElementById(document.getElementById("batchTable").getAttribute("aria-activedescendant")));
    assert.ok(header, "the grid names the row it is on");
    assert.equal(await page.locator("#rows tr.cursor").getAttribute("data-group"), "group:folder:/home/me/mods/resource/hud");
    await page.keyboard.press("Space");
    assert.equal(await page.locator("#rows tr.cursor").getAttribute("aria-expanded"), "false", "Space folds a group");
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.locator("#rows tr.cursor").getAttribute("aria-expanded"), "true");
    await page.keyboard.press("PageDown");
    const paged = await page.locator("#rows tr.cursor").evaluate((row) => row.rowIndex);
    assert.ok(paged > 5, `Page Down goes a page (to row ${paged})`);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Space");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#selectedCount"), "2");
    await screenshot(page, "keyboard-grid-1440");

    // Escape: the search, then the selection.
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#selection"), true, "Escape clears the selection");
    await page.locator("#search").focus();
    await page.keyboard.type("peds");
    assert.ok((await rowNames(page)).length < 200);
    await page.keyboard.press("Escape");
    assert.equal(await page.inputValue("#search"), "");
    assert.equal((await page.textContent("#count")), "200 textures");

    // Enter opens a texture in the inspector; its settings are the next stops.
    await tabTo(page, "batchTable");
    await page.keyboard.press("Space");
    const chosen = await page.textContent("#previewName");
    await page.keyboard.press("Enter");
    assert.equal(await focused(page), "inspector");
    await tabTo(page, "resolution", 8);
    await page.keyboard.press("ArrowDown");
    assert.notEqual(await page.inputValue("#resolution"), "original", "the size is chosen from the keyboard");
    assert.equal(await page.textContent("#previewName"), chosen);

    // Convert: the focus stays on the button while the batch runs and after it ends.
    await queue(page, "convert_textures", { hold: true });
    await tabTo(page, "convert");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__mock.held.some((h) => h.cmd === "convert_textures" && !h.done));
    assert.equal(await focused(page), "convert");
    assert.equal(await page.getAttribute("#convert", "aria-disabled"), "true");
    // Escape asks before cancelling (once the selection is cleared); "Keep converting" is the
    // default, and the focus comes back.
    await page.keyboard.press("Escape");
    assert.equal(await page.isHidden("#selection"), true);
    await page.keyboard.press("Escape");
    await page.locator("#askDialog[open]").waitFor();
    assert.match(await page.textContent("#askText"), /^Cancel the conversion\? 0 of 1 textures are done/);
    assert.equal(await focused(page), "askNo");
    await screenshot(page, "keyboard-ask-1440");
    await page.keyboard.press("Enter");
    assert.equal(await page.locator("#askDialog[open]").count(), 0);
    assert.equal(await focused(page), "convert");
    assert.equal(await page.evaluate(() => window.__mock.calls.some((c) => c.cmd === "cancel_conversion")), false);
    await queue(page, "cancel_conversion", { value: true });
    await page.keyboard.press("Escape");
    await page.locator("#askDialog[open]").waitFor();
    await page.keyboard.press("Tab");
    assert.equal(await focused(page), "askYes");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "cancel_conversion"));
    const index = await page.evaluate(() => window.__mock.held.find((h) => h.cmd === "convert_textures" && !h.done).index);
    const sent = await page.evaluate(() => window.__mock.calls.find((c) => c.cmd === "convert_textures").args.files.map((f) => f.path));
    await page.evaluate(([i, path]) => window.__mock.settle(i, {
      value: { converted: [], failed: [], skipped: [], outputs: [], message: "0 converted · 1 cancelled", cancelled: [path] },
    }), [index, sent[0]]);
    await page.locator("#resultBar:not([hidden])").waitFor();
    assert.equal(await focused(page), "convert");
    assert.equal(await page.getAttribute("#convert", "aria-disabled"), "false");
    // Dismissed from the keyboard, the result bar hands the focus back to Convert.
    await page.locator("#dismissResult").focus();
    await page.keyboard.press("Enter");
    assert.equal(await page.isHidden("#resultBar"), true);
    assert.equal(await focused(page), "convert");
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe("accessibility", () => {
  test("axe-core finds nothing serious or critical in the page's main states", async () => {
    const page = await open({ width: 1440, height: 900 });
    const states = {};
    states.empty = await seriousViolations(page);
    const batch = records(40);
    batch[1] = { ...batch[1], size: 0 };
    await queue(page, "scan_paths", { value: batch });
    await page.evaluate((root) => window.__mock.emit("drag-drop", { paths: [root], position: { x: 1, y: 1 } }), ROOT);
    await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
    states.grouped = await seriousViolations(page);
    await page.uncheck("#groupByFolder");
    await page.locator("#rows .rowCheck").nth(0).check();
    await page.locator("#rows tr[data-id]").nth(1).locator("td.dims").click();
    states.selectedAndUnreadable = await seriousViolations(page);
    await page.fill("#search", "nothing like this");
    states.noMatch = await seriousViolations(page);
    await page.fill("#search", "");
    await queue(page, "convert_textures", { hold: true });
    await page.click("#convert");
    await page.waitForFunction(() => window.__mock.held.some((h) => h.cmd === "convert_textures" && !h.done));
    states.converting = await seriousViolations(page);
    await page.keyboard.press("Escape");
    await page.keyboard.press("Escape");
    await page.locator("#askDialog[open]").waitFor();
    states.asking = await seriousViolations(page);
    await page.keyboard.press("Escape");
    const index = await page.evaluate(() => window.__mock.held.find((h) => h.cmd === "convert_textures" && !h.done).index);
    await page.evaluate(([i, path]) => window.__mock.settle(i, {
      value: { converted: [], failed: [path], skipped: [], outputs: [], message: "0 converted · 1 failed", failures: [{ path, reason: "The engine could not read this file: bad DDS" }] },
    }), [index, batch[0].path]);
    await page.locator("#resultBar:not([hidden])").waitFor();
    states.result = await seriousViolations(page);
    await page.setViewportSize({ width: 1000, height: 700 });
    states.smallest = await seriousViolations(page);
    for (const [state, found] of Object.entries(states)) assert.deepEqual(found, [], `${state}: ${found.join("\n")}`);
    await page.close();
  });
});
