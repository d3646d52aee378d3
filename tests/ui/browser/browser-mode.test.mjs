// The page opened from a plain web server, without the desktop bridge: the
// browser's own inputs and drops, pixel probes, filters, bulk edits, toasts
// and the narrow layout.

import { after, before, describe, test } from "node:test";
import { mkdir, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import assert from "node:assert/strict";
import { startPageServer } from "../support/server.mjs";
import { launch, newPage, rowNames, screenshot, texts } from "../support/browser.mjs";
import { bmp, cutOut, normalBlue, png, warmOpaque } from "../support/images.mjs";

let server;
let browser;

before(async () => {
  server = await startPageServer();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function jpeg(page, width, height) {
  const base64 = await page.evaluate(
    ([w, h]) => {
      const canvas = document.createElement("canvas");
      canvas.width = w;
      canvas.height = h;
      const ctx = canvas.getContext("2d");
      ctx.fillStyle = "#b46428";
      ctx.fillRect(0, 0, w, h);
      return canvas.toDataURL("image/jpeg", 0.9).split(",")[1];
    },
    [width, height],
  );
  return Buffer.from(base64, "base64");
}

const MARKUP_NAME = `a<b>&"q'.png`;

async function fixtures(page) {
  return [
    { name: "rock_n.png", mimeType: "image/png", buffer: png(64, 64, warmOpaque) },
    { name: "logo.png", mimeType: "image/png", buffer: png(100, 100, warmOpaque) },
    { name: "glass_s.png", mimeType: "image/png", buffer: png(32, 32, cutOut) },
    { name: "wall.bmp", mimeType: "image/bmp", buffer: bmp(128, 128, normalBlue) },
    { name: "paint-colour.jpg", mimeType: "image/jpeg", buffer: await jpeg(page, 64, 32) },
    { name: MARKUP_NAME, mimeType: "image/png", buffer: png(4096, 16, warmOpaque) },
    { name: "car_glow.tga", mimeType: "application/octet-stream", buffer: Buffer.from("not decoded here") },
    { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from("not a texture") },
  ];
}

async function openPage(viewport) {
  const page = await newPage(browser.context, viewport);
  await page.goto(server.url);
  await page.locator("#filters .filterBtn").first().waitFor({ state: "attached" });
  return page;
}

async function loaded(page, total = 7) {
  await page.setInputFiles("#filesInput", await fixtures(page));
  await page.locator("#count", { hasText: `${total} textures` }).waitFor();
  await page.locator("#toast.show", { hasText: "7 textures added." }).waitFor();
  return page;
}

const rowOf = (page, name) => page.locator("#rows tr[data-id]", { has: page.locator(".texName", { hasText: name }) });
const pick = (page, name) => rowOf(page, name).locator("td").nth(3).click();
// The row's cells without the Output column: check, texture, type, size, alpha, FiveM check, status.
const cells = async (page, name) =>
  (await rowOf(page, name).locator("td").allInnerTexts()).map((t) => t.trim()).filter((_, i) => i !== 5);

describe("browser mode", () => {
  test("an empty page shows only the header and the drop zone", async () => {
    const page = await openPage();
    for (const id of ["summary", "grid", "footer"]) assert.equal(await page.isHidden(`#${id}`), true, id);
    assert.equal(await page.isVisible("#drop"), true);
    assert.equal(await page.title(), "Quillmoor Texmint");
    assert.equal(await page.locator("#toast").evaluate((el) => getComputedStyle(el).opacity), "0");
    assert.deepEqual(await texts(page, "#filters .filterBtn"), [
      "All", "Ready", "Needs Review", "Has Alpha", "No Alpha", "Diffuse", "Normal", "Specular",
      "Emissive", "Converted", "Failed",
    ]);
    assert.deepEqual(await page.locator("#bulkResolution option").evaluateAll((os) => os.map((o) => [o.value, o.text])), [
      ["", "Size…"], ["original", "Keep Original"], ["512", "512"], ["1024", "1K / 1024"],
      ["2048", "2K / 2048"], ["4096", "4K / 4096"], ["pow2", "Nearest Power of Two"],
      ["max512", "Up to 512"], ["max1024", "Up to 1024"], ["max2048", "Up to 2048"], ["max4096", "Up to 4096"],
    ]);
    assert.match(await page.getAttribute('#bulkResolution option[value="max1024"]', "title"),
      /longer side is at most 1024: never enlarges, keeps the aspect ratio/);
    assert.match(await page.getAttribute('#resolution option[value="pow2"]', "title"), /power of two at or below/);
    await screenshot(page, "empty-1440");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("files from the input become rows with probed facts and badges", async () => {
    const page = await loaded(await openPage());
    assert.equal(await page.textContent("#count"), "7 textures");
    assert.deepEqual(await rowNames(page), [
      "rock_n.png", "logo.png", "glass_s.png", "wall.bmp", "paint-colour.jpg", MARKUP_NAME, "car_glow.tga",
    ]);
    // texture cell, type, size, alpha, FiveM check, status
    const table = {
      "rock_n.png": ["64×64", "No", "✓ Ready", "Ready"],
      "logo.png": ["100×100", "No", "! Resize", "Review"],
      "glass_s.png": ["32×32", "Yes", "✓ Ready", "Ready"],
      "wall.bmp": ["128×128", "No", "✓ Ready", "Ready"],
      "paint-colour.jpg": ["64×32", "No", "✓ Ready", "Ready"],
      [MARKUP_NAME]: ["4096×16", "No", "! 4K", "Review"],
      "car_glow.tga": ["Unknown", "Auto", "? Check", "Ready"],
    };
    for (const [name, expected] of Object.entries(table)) {
      assert.deepEqual((await cells(page, name)).slice(3), expected, name);
    }
    const types = await page.locator("#rows .typeSel").evaluateAll((ss) => ss.map((s) => s.value));
    assert.deepEqual(types, ["normal", "unclassified", "specular", "normal", "diffuse", "unclassified", "emissive"]);
    assert.deepEqual([await page.textContent("#ready"), await page.textContent("#review"), await page.textContent("#issue")], ["5", "2", "0"]);
    assert.match((await cells(page, "car_glow.tga"))[1], /\.TGA/);
    assert.match((await cells(page, "wall.bmp"))[1], /48\.1 KiB · BMP/);

    // The markup name is shown literally, and so is its tooltip.
    const markupName = rowOf(page, MARKUP_NAME).locator(".texName");
    assert.equal(await markupName.textContent(), MARKUP_NAME);
    assert.equal(await markupName.getAttribute("title"), MARKUP_NAME);
    assert.equal(await page.locator("#rows b, #rows script").count(), 0);

    // The first texture is in the inspector.
    assert.equal(await page.textContent("#previewName"), "rock_n.png");
    assert.equal(await page.isVisible("#previewImg"), true);
    assert.deepEqual(
      [await page.textContent("#metaFormat"), await page.textContent("#metaSize"), await page.textContent("#metaAlpha"), await page.textContent("#metaType")],
      ["PNG", "64 × 64", "No", "Normal"],
    );
    assert.deepEqual(await texts(page, "#checks li"), [
      "✓ Power-of-two dimensions", "✓ Resolution looks good", "✓ Normal type assigned",
      "✓ DXT1 / BC1 automatically", "✓ Mipmaps generated automatically",
    ]);
    await screenshot(page, "browser-batch-1440");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("rows, inspector settings and previews react to the user", async () => {
    const page = await loaded(await openPage());
    // An unclassified texture with normal-map colours: the inspector asks.
    await rowOf(page, "wall.bmp").locator("td").nth(3).click();
    assert.equal(await page.textContent("#previewName"), "wall.bmp");
    assert.equal(await page.textContent("#metaType"), "Normal ?");
    await page.selectOption("#typeSelect", "diffuse");
    assert.equal(await page.textContent("#metaType"), "Diffuse ?");
    assert.equal(await rowOf(page, "wall.bmp").locator(".typeSel").inputValue(), "diffuse");

    await page.selectOption("#compression", "bc3");
    assert.equal((await texts(page, "#checks li"))[3], "✓ DXT5 / BC3 (manual)");
    assert.equal(await page.isHidden("#customDims"), true);
    await page.selectOption("#resolution", "custom");
    assert.equal(await page.isVisible("#customDims"), true);

    // A row's type list makes that row active; its check box does not.
    await rowOf(page, "logo.png").locator(".typeSel").selectOption("diffuse");
    assert.equal(await page.textContent("#previewName"), "logo.png");
    assert.equal((await cells(page, "logo.png"))[6], "Review", "still not a power of two");
    await rowOf(page, "glass_s.png").locator(".rowCheck").check();
    assert.equal(await page.textContent("#previewName"), "logo.png");
    assert.equal(await page.textContent("#selectedCount"), "1");

    // Back on wall.bmp the settings are its own.
    await pick(page, "wall.bmp");
    assert.equal(await page.inputValue("#resolution"), "custom");
    assert.equal(await page.inputValue("#compression"), "bc3");

    // Targa cannot be shown by a browser.
    await pick(page, "car_glow.tga");
    assert.equal(await page.isHidden("#previewImg"), true);
    assert.equal(await page.textContent("#previewBlank"), "Preview unavailable for this texture.");
    assert.equal(await page.isHidden("#previewTabs"), true);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("filters, chips and select all under a filter", async () => {
    const page = await loaded(await openPage());
    const active = () => texts(page, "#filters .filterBtn.active");

    await page.click('#filters [data-filter="normal"]');
    assert.deepEqual(await rowNames(page), ["rock_n.png", "wall.bmp"]);
    assert.deepEqual(await active(), ["Normal"]);
    await page.click('#filters [data-filter="alpha"]');
    assert.deepEqual(await rowNames(page), ["glass_s.png"]);
    await page.click('#filters [data-filter="no-alpha"]');
    assert.equal((await rowNames(page)).length, 5);

    await page.click('.chip[data-filter="review"]');
    assert.deepEqual(await rowNames(page), ["logo.png", MARKUP_NAME]);
    assert.deepEqual(await active(), ["Needs Review"]);

    await page.click('.chip[data-filter="issue"]');
    assert.deepEqual(await active(), []);
    assert.deepEqual(await rowNames(page), []);
    assert.equal(await page.isVisible("#empty"), true);
    assert.equal(await page.textContent("#empty"), "No textures match this filter.");
    assert.equal(await page.isChecked("#selectAll"), false);

    // Select all ticks only what the filter lists; hidden rows keep their ticks.
    await page.click('#filters [data-filter="normal"]');
    await page.check("#selectAll");
    assert.equal(await page.textContent("#selectedCount"), "2");
    assert.equal(await page.isVisible("#selection"), true);
    await page.click('#filters [data-filter="all"]');
    assert.equal(await page.isChecked("#selectAll"), false);
    const ticked = await page.locator("#rows tr[data-id]").evaluateAll((rows) =>
      rows.filter((r) => r.querySelector(".rowCheck").checked).map((r) => r.querySelector(".texName").textContent),
    );
    assert.deepEqual(ticked, ["rock_n.png", "wall.bmp"]);
    await page.click('#filters [data-filter="review"]');
    await page.check("#selectAll");
    await page.uncheck("#selectAll");
    assert.equal(await page.textContent("#selectedCount"), "2", "unticking only touches listed rows");
    await page.close();
  });

  test("bulk Apply, Remove and Clear", async () => {
    const page = await loaded(await openPage());
    await page.click('#filters [data-filter="normal"]');
    await page.check("#selectAll");
    await page.click('#filters [data-filter="emissive"]');

    await page.click("#applyBulk");
    await page.locator("#toast.show", { hasText: "Choose Type, Size, or Alpha first." }).waitFor();

    await page.selectOption("#bulkType", "specular");
    await page.selectOption("#bulkAlpha", "yes");
    await page.selectOption("#bulkResolution", "pow2");
    await page.click("#applyBulk");
    await page.locator("#toast.show", { hasText: "Updated 2 selected textures." }).waitFor();
    for (const id of ["bulkType", "bulkResolution", "bulkAlpha"]) assert.equal(await page.inputValue(`#${id}`), "", id);
    await page.click('#filters [data-filter="specular"]');
    assert.deepEqual(await rowNames(page), ["rock_n.png", "glass_s.png", "wall.bmp"]);
    assert.equal((await cells(page, "rock_n.png"))[4], "Yes");
    await pick(page, "rock_n.png");
    assert.equal(await page.inputValue("#resolution"), "pow2");
    assert.equal((await texts(page, "#checks li"))[3], "✓ DXT5 / BC3 automatically");

    // Auto Detect brings back the types the names give; the rows it changed stay in view
    // until the filter changes.
    await page.click("#detectBtn");
    await page.locator("#toast.show", { hasText: "Texture types auto-detected." }).waitFor();
    assert.deepEqual(await rowNames(page), ["rock_n.png", "glass_s.png", "wall.bmp"]);
    await page.click('#filters [data-filter="all"]');
    await page.click('#filters [data-filter="specular"]');
    assert.deepEqual(await rowNames(page), ["glass_s.png"]);

    // One selected texture is counted in the singular.
    await page.click('#filters [data-filter="all"]');
    await rowOf(page, "rock_n.png").locator(".rowCheck").uncheck();
    await page.selectOption("#bulkType", "auto");
    await page.click("#applyBulk");
    await page.locator("#toast.show", { hasText: "Updated 1 selected texture." }).waitFor();
    await pick(page, "wall.bmp");
    assert.equal(await page.textContent("#metaType"), "Normal ?", "wall.bmp is re-detected from its pixels");

    await page.click("#removeSelected");
    assert.equal(await page.textContent("#count"), "6 textures");
    assert.equal(await page.isHidden("#selection"), true);
    assert.equal(await page.textContent("#previewName"), "rock_n.png", "the first remaining texture");

    await page.click("#clearBtn");
    await page.locator("#toast.show", { hasText: "Batch cleared." }).waitFor();
    for (const id of ["summary", "grid", "footer"]) assert.equal(await page.isHidden(`#${id}`), true, id);

    // Without the desktop program there is no duplicate check.
    await loaded(page);
    await loaded(page, 14);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("convert, unsupported files and drops in the browser", async () => {
    const page = await loaded(await openPage());
    await page.click("#convert");
    await page.locator("#toast.show", { hasText: "Native DDS conversion runs in the Windows desktop build." }).waitFor();

    await page.setInputFiles("#filesInput", [{ name: "readme.txt", mimeType: "text/plain", buffer: Buffer.from("x") }]);
    await page.locator("#toast.show", { hasText: "No supported textures found." }).waitFor();

    // A drop on the drop zone adds its files; the zone lights up while dragged over.
    const pngBytes = [...png(8, 8, warmOpaque)];
    await page.evaluate((bytes) => {
      const drop = document.getElementById("drop");
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], "dropped_d.png", { type: "image/png" }));
      drop.dispatchEvent(new DragEvent("dragenter", { dataTransfer: data, bubbles: true, cancelable: true }));
      window.__litWhileDragged = drop.classList.contains("dragging");
      drop.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, pngBytes);
    await page.locator("#toast.show", { hasText: "1 textures added." }).waitFor();
    assert.equal(await page.evaluate(() => window.__litWhileDragged), true);
    assert.equal(await page.locator("#drop.dragging").count(), 0);
    assert.deepEqual((await cells(page, "dropped_d.png")).slice(3), ["8×8", "No", "✓ Ready", "Ready"]);
    // Once rows exist the drop zone is a bar, and a drop anywhere on the page counts.
    await page.evaluate((bytes) => {
      const table = document.getElementById("tableBox");
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], "elsewhere_d.png", { type: "image/png" }));
      table.dispatchEvent(new DragEvent("dragenter", { dataTransfer: data, bubbles: true, cancelable: true }));
      window.__barLit = document.getElementById("drop").classList.contains("dragging");
      table.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
    }, pngBytes);
    await rowOf(page, "elsewhere_d.png").waitFor();
    assert.equal(await page.evaluate(() => window.__barLit), true);

    // A folder pick reports paths that begin with the folder's name.
    const root = await mkdtemp(join(tmpdir(), "texmint-folder-"));
    const folder = join(root, "pack");
    await mkdir(join(folder, "inner"), { recursive: true });
    await writeFile(join(folder, "pack_d.png"), png(4, 4, warmOpaque));
    await writeFile(join(folder, "inner", "pack_n.png"), png(4, 4, normalBlue));
    await writeFile(join(folder, "readme.txt"), "not a texture");
    await page.setInputFiles("#folderInput", folder);
    await page.locator("#count", { hasText: "11 textures" }).waitFor();
    assert.equal(await rowOf(page, "pack_n.png").locator(".texName").getAttribute("title"), "pack/inner/pack_n.png");
    await rm(root, { recursive: true, force: true });
    await page.close();
  });

  test("a toast lives 3 seconds and a new one restarts the time", async () => {
    const page = await newPage(browser.context);
    await page.clock.install();
    await page.goto(server.url);
    await page.locator("#filters .filterBtn").first().waitFor({ state: "attached" });
    await page.setInputFiles("#filesInput", [{ name: "x.txt", mimeType: "text/plain", buffer: Buffer.from("x") }]);
    const toast = page.locator("#toast");
    await page.locator("#toast.show").waitFor();
    await page.clock.runFor(2000);
    await page.setInputFiles("#filesInput", [{ name: "y.txt", mimeType: "text/plain", buffer: Buffer.from("x") }]);
    await page.clock.runFor(2000);
    assert.equal(await toast.evaluate((el) => el.classList.contains("show")), true, "restarted by the second message");
    await page.clock.runFor(1100);
    assert.equal(await toast.evaluate((el) => el.classList.contains("show")), false);
    await page.close();
  });

  test("the page fits the window: table and inspector side by side, each scrolling on its own", async () => {
    const page = await loaded(await openPage({ width: 1000, height: 700 }));
    const box = async (sel) => page.locator(sel).boundingBox();
    // No scrolling of the page as a whole; the footer is docked under the work area.
    assert.deepEqual(await page.evaluate(() => [document.documentElement.scrollHeight, innerHeight]), [700, 700]);
    const [grid, footer] = [await box("#grid"), await box("#footer")];
    assert.ok(grid.y + grid.height <= footer.y, "the footer covers nothing");
    assert.equal(Math.round(footer.y + footer.height), 700);
    // Batch and inspector beside each other, the inspector's preview and facts in view.
    const [batch, inspector, stage, facts] = [await box(".batch"), await box(".inspector"), await box("#previewStage"), await box(".facts")];
    assert.ok(inspector.x >= batch.x + batch.width, "inspector beside the batch");
    assert.ok(stage.height >= 140 && facts.y + facts.height <= inspector.y + inspector.height, "preview and facts visible");
    // The drop zone is a bar once the batch has rows, and the whole window still takes drops.
    assert.ok((await box("#drop")).height < 50, "the drop zone is a bar");
    // The inspector scrolls by itself when its settings do not fit.
    const inspectorScroll = await page.locator(".inspector").evaluate((el) => [el.scrollHeight > el.clientHeight, getComputedStyle(el).overflowY]);
    assert.deepEqual(inspectorScroll, [true, "auto"]);
    await screenshot(page, "browser-batch-1000x700");
    await page.close();
  });

  test("windows narrower than the program's own stack the work area and trim the footer", async () => {
    const page = await loaded(await openPage({ width: 700, height: 900 }));
    const box = async (sel) => page.locator(sel).boundingBox();
    const batch = await box(".batch");
    const inspector = await box(".inspector");
    assert.ok(inspector.y >= batch.y + batch.height, "inspector under the batch");
    assert.equal(await page.isHidden("#outputText"), true);
    assert.equal(await page.isHidden("#outputMode"), true);
    assert.equal(await page.isHidden("#existing"), true);
    const convert = await box("#convert");
    assert.ok(convert.width >= 700 - 2 * 12 - 20, `convert button spans the width (${convert.width})`);
    assert.equal(Math.round((await box("#previewStage")).height), 260);
    await page.setViewportSize({ width: 520, height: 900 });
    const tableBox = await box(".tableBox");
    const tableWidth = await page.locator(".tableBox table").evaluate((t) => t.getBoundingClientRect().width);
    assert.ok(tableWidth >= 600 && tableWidth > tableBox.width, "below its width the table scrolls sideways");
    await page.setViewportSize({ width: 700, height: 900 });
    const [filesBtn, folderBtn] = [await box("#filesBtn"), await box("#folderBtn")];
    assert.ok(filesBtn.width + folderBtn.width > 700 - 2 * 12 - 2 * 24 - 40, "add buttons share the width");
    await screenshot(page, "browser-narrow-700");
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await screenshot(page, "browser-narrow-700-bottom");
    await page.setViewportSize({ width: 860, height: 900 });
    assert.equal(Math.round((await box("#previewStage")).height), 340);
    await page.close();
  });
});
