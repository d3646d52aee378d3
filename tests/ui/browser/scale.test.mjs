// The page with thousands of textures from a scripted bridge: the table keeps
// only the rows in view, and sorting, searching, selecting under a filter and
// long names behave as with a few.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startAssetServer, startPageServer } from "../support/server.mjs";
import { installBridge } from "../support/bridge.mjs";
import { launch, newPage, rowNames, screenshot, texts } from "../support/browser.mjs";
import { corpus, longName } from "../support/corpus.mjs";
import { png, warmOpaque } from "../support/images.mjs";

const THUMB = "C:\\Temp\\QuillmoorTexmint\\previews\\th\\thumb.png";
const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

let server;
let assets;
let browser;

before(async () => {
  server = await startPageServer();
  assets = await startAssetServer();
  browser = await launch();
  assets.add(THUMB, png(38, 38, warmOpaque));
});

after(async () => {
  await browser?.close();
  await assets?.close();
  await server?.close();
});

/**
 * A desktop page holding `records` with their thumbnails, pixel checks finished
 * (the sources themselves are not served, so the header facts stand).
 */
async function loaded(records, viewport, { grouped = false } = {}) {
  const thumbnails = Object.fromEntries(records.map((r) => [r.path, THUMB]));
  const page = await newPage(browser.context, viewport);
  await page.addInitScript(installBridge, { assetBase: assets.base, thumbnails });
  await page.goto(server.url);
  await page.waitForFunction(() => window.__mock?.listening().length === 6);
  await page.evaluate((value) => window.__mock.queue("scan_paths", { value }), records);
  await page.evaluate(() => window.__mock.emit("drag-drop", { paths: ["C:\\mods\\pack"], position: { x: 1, y: 1 } }));
  await page.locator("#toast.show", { hasText: `${records.length} textures added.` }).waitFor();
  await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor({ timeout: 120000 });
  // The corpus spans many folders, so it is grouped by folder unless the test says otherwise.
  if (!grouped) await page.uncheck("#groupByFolder");
  return page;
}

const rowOf = (page, name) => page.locator("#rows tr[data-id]", { has: page.locator(".texName", { hasText: name }) });
const scrollTo = (page, top) => page.evaluate((y) => {
  document.getElementById("tableBox").scrollTop = y;
}, top);
const frame = (page) => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));

/** Whether a text cut in the middle (.mid) gives way at its start and shows its end whole. */
const cutInTheMiddle = (locator) => locator.evaluate((el) => {
  const [head, tail] = [el.querySelector(".midHead"), el.querySelector(".midTail")];
  const box = el.getBoundingClientRect();
  const end = tail?.getBoundingClientRect();
  return [head.scrollWidth > head.clientWidth, tail?.textContent ?? null, Boolean(end && end.right <= box.right + 0.5 && end.width > 0)];
});

describe("thousands of textures", () => {
  test("the table holds only the rows in view and keeps focus, selection and scroll", async () => {
    const records = corpus(5000);
    const page = await loaded(records);
    assert.equal(await page.textContent("#count"), "5000 textures");
    const inDom = await page.locator("#rows tr[data-id]").count();
    assert.ok(inDom > 5 && inDom < 60, `${inDom} rows in the page`);
    const rowHeight = await page.locator("#rows tr[data-id]").first().evaluate((row) => row.getBoundingClientRect().height);
    const scrollHeight = await page.locator("#tableBox").evaluate((box) => box.scrollHeight);
    assert.ok(Math.abs(scrollHeight - 5000 * rowHeight) < 200, `scroll height ${scrollHeight} for rows of ${rowHeight}`);
    await screenshot(page, "scale-5000-1440");

    // The middle of the list, as the user scrolls there.
    await scrollTo(page, 2500 * rowHeight);
    await frame(page);
    const middle = await rowNames(page);
    assert.ok(middle.includes(records[2500].name), "row 2500 is drawn once scrolled to");
    assert.ok(await page.locator("#rows tr[data-id]").count() < 60);

    // A ticked row keeps the keyboard focus and the scroll position through later renders.
    const row = rowOf(page, records[2502].name);
    await row.locator(".rowCheck").focus();
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#selectedCount"), "1");
    const top = await page.locator("#tableBox").evaluate((box) => box.scrollTop);
    await page.locator('#filters [data-filter="all"]').click();
    await page.evaluate(() => window.__mock.emit("convert-progress", { done: 1, total: 1, path: "x", verdict: "converted", output: null, reason: null }));
    await frame(page);
    assert.equal(await page.locator("#tableBox").evaluate((box) => box.scrollTop), top);
    await row.locator(".rowCheck").focus();
    await page.keyboard.press("Space");
    assert.equal(await page.textContent("#selectedCount"), "0");
    assert.equal(await page.evaluate(() => document.activeElement.closest("tr")?.dataset.id), await row.getAttribute("data-id"));

    // Arrow keys walk the active row through the list, scrolling along.
    await row.locator("td").nth(3).click();
    assert.equal(await page.textContent("#previewName"), records[2502].name);
    await page.locator("#tableBox").focus();
    for (let i = 0; i < 30; i += 1) await page.keyboard.press("ArrowDown");
    assert.equal(await page.textContent("#previewName"), records[2532].name);
    await frame(page);
    assert.equal(await rowOf(page, records[2532].name).getAttribute("class"), "row active cursor");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("grouped by folder: headers in the windowed rows, folding, and sorting inside each folder", async () => {
    const records = corpus(5000);
    const page = await loaded(records, undefined, { grouped: true });
    assert.equal(await page.isChecked("#groupByFolder"), true);
    const rowHeight = await page.locator("#rows tr[data-id]").first().evaluate((row) => row.getBoundingClientRect().height);
    const headerHeight = await page.locator("#rows tr[data-group]").first().evaluate((row) => row.getBoundingClientRect().height);
    assert.equal(headerHeight, rowHeight, "a header is as high as a row");
    const scrollHeight = await page.locator("#tableBox").evaluate((box) => box.scrollHeight);
    assert.ok(Math.abs(scrollHeight - (5000 + 40) * rowHeight) < 200, `scroll height ${scrollHeight}`);
    assert.ok(await page.locator("#rows tr").count() < 70, "only the rows in view exist");

    // Folder 20 of 40, scrolled to: its header and its rows.
    const index = 20 * (125 + 1);
    await scrollTo(page, index * rowHeight + 2 * rowHeight);
    await frame(page);
    const shownHeaders = await page.locator("#rows tr[data-group] .groupName").evaluateAll((els) => els.map((el) => el.textContent));
    assert.ok(shownHeaders.includes("pack\\stream_020") || shownHeaders.includes("pack\\stream_021"), shownHeaders.join(", "));
    await screenshot(page, "scale-5000-grouped-1440");

    // Sorting keeps the folders and orders each one's rows.
    await scrollTo(page, 0);
    await page.click('button.sortBtn[data-sort="name"]');
    const first = records.filter((r) => r.path.includes("\\stream_000\\")).map((r) => r.name).sort(collator.compare);
    assert.deepEqual((await rowNames(page)).slice(0, 5), first.slice(0, 5));
    assert.equal(await page.locator("#rows tr").nth(1).getAttribute("data-group"), "group:folder:C:\\mods\\pack\\stream_000");

    // Folding the first folder brings the second one's header right under it.
    await page.locator("#rows tr[data-group]").first().click();
    const after = await page.locator("#rows tr[data-group] .groupName").evaluateAll((els) => els.slice(0, 2).map((el) => el.textContent));
    assert.deepEqual(after, ["pack\\stream_000", "pack\\stream_001"]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("sorting by any column, and searching names and folders", async () => {
    const records = corpus(400);
    const page = await loaded(records);
    const byName = [...records].sort((a, b) => collator.compare(a.name, b.name)).map((r) => r.name);
    const sortOn = (key) => page.click(`button.sortBtn[data-sort="${key}"]`);

    await sortOn("name");
    assert.deepEqual((await rowNames(page)).slice(0, 5), byName.slice(0, 5));
    assert.equal(await page.getAttribute('th[data-sort="name"]', "aria-sort"), "ascending");
    await sortOn("name");
    assert.deepEqual((await rowNames(page)).slice(0, 5), byName.slice(-5).reverse());
    assert.equal(await page.getAttribute('th[data-sort="name"]', "aria-sort"), "descending");
    await sortOn("name");
    assert.deepEqual((await rowNames(page)).slice(0, 3), records.slice(0, 3).map((r) => r.name), "back to batch order");
    assert.equal(await page.getAttribute('th[data-sort="name"]', "aria-sort"), null);

    // Size: smallest first, unknown sizes last in both directions.
    const dims = records.filter((r) => r.width).map((r) => [r.width * r.height, `${r.width}×${r.height}`]);
    const smallest = dims.reduce((a, b) => (b[0] < a[0] ? b : a))[1];
    await sortOn("size");
    assert.equal((await texts(page, "#rows tr[data-id] td.dims"))[0], smallest);
    await sortOn("size");
    assert.equal((await texts(page, "#rows tr[data-id] td.dims"))[0], "4096×4096");
    await scrollTo(page, 1e6);
    await frame(page);
    assert.equal((await texts(page, "#rows tr[data-id] td.dims")).at(-1), "Unknown");
    await scrollTo(page, 0);

    // The other columns sort too: every listed row keeps to the column's order.
    const firstCell = async (key, column) => {
      await sortOn(key);
      return (await page.locator("#rows tr[data-id]").first().locator("td").nth(column).innerText()).trim();
    };
    await sortOn("size");
    assert.equal(await firstCell("alpha", 4), "No");
    assert.equal(await firstCell("check", 6), "! Resize");
    assert.equal(await firstCell("status", 7), "Review");
    const typeOrder = await firstCell("type", 2);
    assert.equal(await page.locator("#rows tr[data-id]").first().locator(".typeSel").inputValue(), "diffuse", typeOrder);

    // Search: every word must be in the name or its folders, in any letter case. Searching
    // while scrolled far down brings the table to its top, where the matches are.
    await scrollTo(page, 1e6);
    await frame(page);
    await page.fill("#search", "STREAM_003 glow");
    assert.equal(await page.locator("#tableBox").evaluate((box) => box.scrollTop), 0);
    const found = records.filter((r) => r.relativePath.includes("stream_003") && r.name.includes("glow"));
    assert.ok(found.length > 1);
    assert.deepEqual(new Set(await rowNames(page)), new Set(found.map((r) => r.name)));
    await page.check("#selectAll");
    assert.equal(await page.textContent("#selectedCount"), String(found.length));
    await page.fill("#search", "no such texture");
    assert.equal(await page.isVisible("#empty"), true);
    assert.equal(await page.textContent("#empty"), "No textures match “no such texture”.");
    assert.equal(await page.isChecked("#selectAll"), false);
    assert.equal(await page.textContent("#selectedHidden"), ` · ${found.length} hidden by the filter`);
    await page.fill("#search", "");
    assert.equal(await page.isHidden("#empty"), true);

    // A filter changed while scrolled shows its first rows; with nothing to show, one click
    // brings every texture back.
    await scrollTo(page, 1e6);
    await frame(page);
    await page.click('#filters [data-filter="normal"]');
    assert.equal(await page.locator("#tableBox").evaluate((box) => box.scrollTop), 0);
    assert.ok((await rowNames(page)).length > 0);
    await page.fill("#search", "glow");
    assert.equal(await page.textContent("#empty"), "No textures match “glow” under this filter.");
    await page.click("#showAll");
    assert.equal(await page.inputValue("#search"), "");
    assert.deepEqual(await texts(page, "#filters .filterBtn.active"), ["All"]);
    assert.equal((await rowNames(page))[0], records[0].name);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("a selection under a filter, the footer's count and the own-settings marker", async () => {
    const records = corpus(60);
    const page = await loaded(records);
    const [a, b, c] = [records[0], records[1], records[2]];
    for (const r of [a, b, c]) await rowOf(page, r.name).locator(".rowCheck").check();
    assert.equal(await page.textContent("#selectedHidden"), "");
    assert.equal(await page.textContent("#outputText"), "DDS Output folder beside source · Keep original names");
    assert.equal(await page.textContent("#convertScope"), "Converts the 3 textures selected");
    await page.click('#filters [data-filter="diffuse"]');
    const listedSelected = await page.locator("#rows tr[data-id] .rowCheck:checked").count();
    assert.equal(await page.textContent("#selectedHidden"), ` · ${3 - listedSelected} hidden by the filter`);
    assert.equal(await page.textContent("#convertScope"), `Converts the 3 textures selected (${3 - listedSelected} not shown)`);
    assert.equal(await page.textContent("#convert"), "CONVERT TO DDS →", "the button keeps its text");

    // Own settings (size, compression, alpha) mark the row; the type does not.
    await page.click('#filters [data-filter="all"]');
    assert.equal(await rowOf(page, a.name).locator(".ownMark").count(), 0);
    await rowOf(page, a.name).locator(".typeSel").selectOption("specular");
    assert.equal(await rowOf(page, a.name).locator(".ownMark").count(), 0);
    await page.selectOption("#compression", "bc3");
    assert.equal(await rowOf(page, a.name).locator(".ownMark").getAttribute("title"), "Own settings: compression BC3");
    await page.selectOption("#bulkAlpha", "no");
    await page.selectOption("#bulkResolution", "1024");
    await page.click("#applyBulk");
    assert.equal(await rowOf(page, c.name).locator(".ownMark").getAttribute("title"), "Own settings: size 1024, alpha no");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("long names are cut in the middle, keep their end, and are shown whole on hover, everywhere", async () => {
    const records = corpus(200);
    const page = await loaded(records, { width: 1280, height: 860 });
    const long = records.find((r) => r.name.startsWith(longName(5).slice(0, 20)));
    assert.equal(long.name.length, 83 + 4);
    const name = rowOf(page, long.name).locator(".texName");
    assert.equal(await name.getAttribute("title"), long.relativePath);
    assert.deepEqual(await cutInTheMiddle(name), [true, long.name.slice(-13), true], "the row's name is cut in its middle");
    await rowOf(page, long.name).locator("td").nth(3).click();
    const heading = page.locator("#previewName");
    assert.equal(await heading.textContent(), long.name);
    assert.equal(await heading.getAttribute("title"), long.relativePath);
    assert.deepEqual(await cutInTheMiddle(heading.locator(".mid")), [true, long.name.slice(-13), true], "the heading is cut in its middle");
    const widths = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(widths[0] <= widths[1], `the page does not stretch sideways (${widths})`);
    await screenshot(page, "scale-long-name-1280");
    await page.close();
  });
});
