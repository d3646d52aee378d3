// The page as the desktop program shows it: a scripted bridge answers the
// commands and choosers, a second server stands in for the shell's local-file
// URLs (a different origin, with the CORS header the shell sends).

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startAssetServer, startPageServer } from "../support/server.mjs";
import { installBridge } from "../support/bridge.mjs";
import { WAIT_MS, launch, newPage, rowNames, screenshot, texts } from "../support/browser.mjs";
import { bmp, cutOut, normalBlue, png, warmOpaque } from "../support/images.mjs";
import { textureBytes } from "../../../ui/js/budget.js";
import { formatSize } from "../../../ui/js/model.js";

const DIR = "C:\\mods\\car\\";
const PREVIEWS = "C:\\Temp\\QuillmoorTexmint\\previews\\";
const EXTS = ["png", "jpg", "jpeg", "tga", "bmp", "dds"];

let server;
let assets;
let browser;
const records = [];

// name, bytes served, header facts reported by the scan
const FILES = [
  ["body_d.png", png(256, 256, warmOpaque), { width: 256, height: 256, hasAlpha: true }],
  ["glass.png", png(64, 64, cutOut), { width: null, height: null, hasAlpha: false }],
  ["wall.bmp", bmp(128, 128, normalBlue), { width: 128, height: 128, hasAlpha: false }],
  ["trim_n.png", png(64, 64, normalBlue), { width: 64, height: 64, hasAlpha: false }],
  ["decal_s.png", png(32, 32, cutOut), { width: 32, height: 32, hasAlpha: true }],
  ["roof_d.png", png(100, 50, warmOpaque), { width: 100, height: 50, hasAlpha: false }],
  ["paint.tga", Buffer.from("targa"), { width: 512, height: 512, hasAlpha: false }],
  ["glass_s.dds", Buffer.from("dds"), { width: 1024, height: 1024, hasAlpha: null }],
];
const PROBED = 6;
const path = (name) => DIR + name;

before(async () => {
  server = await startPageServer();
  assets = await startAssetServer();
  browser = await launch();
  for (const [name, bytes, facts] of FILES) {
    assets.add(path(name), bytes);
    const ext = name.split(".").pop();
    records.push({ path: path(name), name, relativePath: `car\\${name}`, ext, size: bytes.length, ...facts });
  }
  assets.add(`${PREVIEWS}a1\\paint.png`, png(64, 64, warmOpaque));
  assets.add(`${PREVIEWS}b2\\body_d.png`, png(64, 64, normalBlue));
  assets.add(`${PREVIEWS}t1\\paint.png`, png(38, 38, warmOpaque));
});

after(async () => {
  await browser?.close();
  await assets?.close();
  await server?.close();
});

async function openDesktop(bridge = {}) {
  const page = await newPage(browser.context);
  await page.addInitScript(installBridge, { assetBase: assets.base, ...bridge });
  await page.goto(server.url);
  await page.locator("#filters .filterBtn").first().waitFor({ state: "attached" });
  await page.waitForFunction(() => window.__mock.listening().length === 6);
  return page;
}

const queue = (page, cmd, ...answers) => page.evaluate(([c, a]) => window.__mock.queue(c, ...a), [cmd, answers]);
const calls = (page, cmd) => page.evaluate((c) => window.__mock.calls.filter((x) => x.cmd === c), cmd);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__mock.emit(e, p), [event, payload]);
const settle = (page, index, answer) => page.evaluate(([i, a]) => window.__mock.settle(i, a), [index, answer]);
// The index of the held call, once there is one (waited for as index + 1: the first call's index is 0).
const heldIndex = (page, cmd) =>
  page
    .waitForFunction((c) => (window.__mock.held.find((h) => h.cmd === c && !h.done)?.index ?? -1) + 1, cmd)
    .then(async (h) => (await h.jsonValue()) - 1);
const toast = (page, text) => page.locator("#toast.show", { hasText: text }).waitFor();
// The last conversion's summary stays in the result bar.
const result = (page, text) =>
  page.waitForFunction((t) => !document.getElementById("resultBar").hidden && document.getElementById("resultText").textContent === t, text);
const rowOf = (page, name) => page.locator("#rows tr[data-id]", { has: page.locator(".texName", { hasText: name }) });
const pick = (page, name) => rowOf(page, name).locator("td").nth(3).click();
// The row's cells without the Output column: check, texture, type, size, alpha, FiveM check, status.
const cells = async (page, name) =>
  (await rowOf(page, name).locator("td").allInnerTexts()).map((t) => t.trim()).filter((_, i) => i !== 5);

async function until(check, what) {
  const end = Date.now() + WAIT_MS;
  while (!check()) {
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

/** Adds every fixture through the files chooser and waits for the pixel checks. */
async function addAll(page) {
  await queue(page, "dialog|open", { value: records.map((r) => r.path) });
  await queue(page, "scan_paths", { value: records });
  await page.click("#filesBtn");
  await toast(page, `${records.length} textures added.`);
  await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
}

describe("desktop mode", () => {
  test("chooser intake, background checks at most four at a time, duplicates and drops", async () => {
    const page = await openDesktop();
    await queue(page, "dialog|open", { value: records.map((r) => r.path) });
    await queue(page, "scan_paths", { hold: true });
    await queue(page, "inspect_textures", { hold: true });
    assets.hold();
    const corsBefore = assets.stats.corsRequests.length;
    assets.stats.corsMaxInFlight = 0;
    await page.click("#filesBtn");

    const scanIndex = await heldIndex(page, "scan_paths");
    assert.equal(await page.textContent("#dropTitle"), "Loading textures…");
    assert.equal(await page.textContent("#dropLine"), "Scanning dropped files/folder…");
    assert.equal(await page.isDisabled("#filesBtn"), true);
    assert.equal(await page.isDisabled("#folderBtn"), true);
    await screenshot(page, "desktop-scanning-1440");
    const [chooser] = await calls(page, "dialog|open");
    assert.deepEqual(chooser.args, {
      multiple: true, directory: false, title: "Add FiveM textures", filters: [{ name: "Textures", extensions: [...EXTS, "ytd"] }],
    });
    await settle(page, scanIndex, { value: records });
    await toast(page, "8 textures added.");
    assert.deepEqual((await calls(page, "scan_paths"))[0].args, { paths: records.map((r) => r.path), detail: true });

    // The batch is usable while the pixels are checked.
    assert.equal(await page.textContent("#dropTitle"), "Drop textures or a folder here");
    assert.equal(await page.isEnabled("#filesBtn"), true);
    // Six pixel probes, three textures whose header does not rule out transparency ask their
    // pixels, and each texture gets a thumbnail.
    assert.match(
      await page.textContent("#summaryLine"),
      new RegExp(`^Checking previews \\d+/${PROBED + 3 + records.length}… You can already use the batch\\.$`),
    );
    const inspectIndex = await heldIndex(page, "inspect_textures");
    assert.deepEqual((await calls(page, "inspect_textures"))[0].args, {
      paths: [path("body_d.png"), path("decal_s.png"), path("glass_s.dds")],
    });
    // The file's own pixels answer before the probes: a few transparent pixels that the
    // probe's samples miss still count, and a DDS learns its transparency.
    await settle(page, inspectIndex, {
      value: [
        { path: path("body_d.png"), width: 256, height: 256, hasAlpha: true },
        { path: path("decal_s.png"), width: 32, height: 32, hasAlpha: true },
        { path: path("glass_s.dds"), width: 1024, height: 1024, hasAlpha: false },
      ],
    });
    await until(() => assets.stats.corsInFlight >= 4, "four probes in flight");
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(assets.stats.corsInFlight, 4, "no fifth probe while four run");
    await screenshot(page, "desktop-checking-1440");
    await pick(page, "roof_d.png");
    assert.equal(await page.textContent("#previewName"), "roof_d.png");
    assets.release();
    await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
    assert.equal(assets.stats.corsMaxInFlight, 4);
    assert.deepEqual(
      assets.stats.corsRequests.slice(corsBefore).sort(),
      records.filter((r) => !/\.(tga|dds)$/.test(r.name)).map((r) => r.path).sort(),
      "every displayable texture is probed once, with a readable canvas",
    );

    // The probe's answer replaces the header's, the file's own pixels replace both.
    assert.deepEqual((await cells(page, "body_d.png")).slice(3), ["256×256", "Yes", "✓ Ready", "Ready"]);
    assert.deepEqual((await cells(page, "glass.png")).slice(3), ["64×64", "Yes", "✓ Ready", "Review"]);
    assert.deepEqual((await cells(page, "roof_d.png")).slice(3), ["100×50", "No", "! Resize", "Review"]);
    assert.deepEqual((await cells(page, "paint.tga")).slice(3), ["512×512", "No", "✓ Ready", "Review"]);
    assert.deepEqual((await cells(page, "glass_s.dds")).slice(3), ["1024×1024", "No", "✓ Ready", "Ready"]);
    await pick(page, "wall.bmp");
    assert.equal(await page.textContent("#metaType"), "Normal ?");
    assert.equal(await page.textContent("#count"), "8 textures");

    // The same files dropped again add nothing; a changed size is a new texture.
    await queue(page, "scan_paths", { value: records });
    await emit(page, "drag-drop", { paths: [DIR], position: { x: 5, y: 5 } });
    await toast(page, "No new supported textures found.");
    const grown = { ...records[0], size: records[0].size + 10 };
    await queue(page, "scan_paths", { value: [records[1], grown] });
    await emit(page, "drag-drop", { paths: [DIR], position: { x: 5, y: 5 } });
    await toast(page, "1 textures added.");
    assert.equal(await page.textContent("#count"), "9 textures");
    assert.deepEqual((await calls(page, "scan_paths")).at(-1).args, { paths: [DIR], detail: true });

    // An empty folder scans to nothing.
    await queue(page, "scan_paths", { value: [] });
    await emit(page, "drag-drop", { paths: ["C:\\empty"], position: { x: 1, y: 1 } });
    await toast(page, "No new supported textures found.");
    await page.close();
  });

  test("a long walk shows its progress, can be cancelled, and says what it could not take", async () => {
    const page = await openDesktop();
    await queue(page, "scan_paths", { hold: true });
    await emit(page, "drag-drop", { paths: ["/home/me"], position: { x: 1, y: 1 } });
    const walking = await heldIndex(page, "scan_paths");
    assert.equal(await page.isVisible("#cancelScan"), true);
    await emit(page, "scan-progress", { folders: 1204, files: 36911 });
    assert.equal(await page.textContent("#dropLine"), "Looking through 1,204 folders · 36,911 files…");
    await screenshot(page, "desktop-walking-1440");
    await queue(page, "cancel_scan", { value: true });
    await page.click("#cancelScan");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "cancel_scan"));
    await settle(page, walking, { value: { textures: [records[0]], dictionaries: [], problems: [], cancelled: true } });
    await toast(page, "Adding was cancelled: nothing was added.");
    assert.equal(await page.isHidden("#cancelScan"), true);
    assert.equal(await page.isHidden("#grid"), true, "nothing of a cancelled walk is added");

    // Problems come in one message; what could be taken is added.
    await queue(page, "scan_paths", {
      value: {
        textures: [records[0]],
        dictionaries: [],
        problems: [{ path: "/mods/locked", reason: "Permission denied" }, { path: "/mods/pipe.png", reason: "not a regular file" }],
        cancelled: false,
      },
    });
    await queue(page, "dialog|message", { value: null });
    await emit(page, "drag-drop", { paths: ["/mods"], position: { x: 1, y: 1 } });
    await toast(page, "1 textures added.");
    const message = (await calls(page, "dialog|message"))[0];
    assert.deepEqual(message.args, {
      title: "2 items were not added",
      message: "/mods/locked: Permission denied\n/mods/pipe.png: not a regular file",
    });
    await page.close();
  });

  test("drag highlight, folder chooser, cancel and a failing scan", async () => {
    const page = await openDesktop();
    await emit(page, "drag-enter", { paths: [DIR], position: { x: 1, y: 1 } });
    assert.equal(await page.locator("#drop.dragging").count(), 1);
    await emit(page, "drag-leave", {});
    assert.equal(await page.locator("#drop.dragging").count(), 0);
    await emit(page, "drag-over", { position: { x: 1, y: 1 } });
    assert.equal(await page.locator("#drop.dragging").count(), 1);
    await emit(page, "drag-drop", { paths: [], position: { x: 1, y: 1 } });
    assert.equal(await page.locator("#drop.dragging").count(), 0);

    await queue(page, "dialog|open", { value: null });
    await page.click("#folderBtn");
    await page.waitForFunction(() => window.__mock.calls.length === 1);
    const [chooser] = await calls(page, "dialog|open");
    assert.deepEqual(chooser.args, { multiple: false, directory: true, recursive: true, title: "Add texture folder" });

    await queue(page, "dialog|open", { value: DIR });
    await queue(page, "scan_paths", { error: "The scan broke." });
    await page.click("#folderBtn");
    await toast(page, "Could not load textures: The scan broke.");
    assert.deepEqual((await calls(page, "scan_paths")).map((c) => c.args), [{ paths: [DIR], detail: true }]);
    assert.equal(await page.textContent("#dropTitle"), "Drop textures or a folder here");
    assert.equal(await page.isEnabled("#folderBtn"), true);
    assert.equal(await page.isHidden("#grid"), true);

    await queue(page, "dialog|open", { error: "dialog|open is not allowed" });
    await page.click("#filesBtn");
    await toast(page, "dialog|open is not allowed");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("a texture whose file cannot be loaded keeps its header facts and says so", async () => {
    const page = await openDesktop();
    const gone = { ...records[0], path: `${DIR}gone_d.png`, name: "gone_d.png", relativePath: "car\\gone_d.png", hasAlpha: true };
    await queue(page, "scan_paths", { value: [gone] });
    await emit(page, "drag-drop", { paths: [gone.path], position: { x: 1, y: 1 } });
    await toast(page, "1 textures added.");
    await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
    await page.locator("#rows .extBox", { hasText: ".PNG" }).waitFor();
    assert.deepEqual((await cells(page, "gone_d.png")).slice(3), ["256×256", "Yes", "✓ Ready", "Ready"]);
    await page.locator("#previewBlank", { hasText: "Preview unavailable for this texture." }).waitFor();
    assert.equal(await page.isHidden("#previewImg"), true);
    await pick(page, "gone_d.png");
    assert.equal(await page.textContent("#previewBlank"), "Preview unavailable for this texture.");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("previews of TGA and DDS sources are made on demand, once; rows show thumbnails", async () => {
    const thumb = `${PREVIEWS}t1\\paint.png`;
    const page = await openDesktop({ thumbnails: { [path("paint.tga")]: thumb } });
    await addAll(page);
    // Every row asks for a small thumbnail; none loads its full-size source.
    await rowOf(page, "paint.tga").locator("img.thumb").waitFor();
    assert.equal(await rowOf(page, "paint.tga").locator("img.thumb").getAttribute("src"), assets.base + encodeURIComponent(thumb));
    assert.deepEqual(
      (await calls(page, "generate_thumbnail")).map((c) => c.args.path).sort(),
      records.map((r) => r.path).sort(),
    );
    const rowSources = await page.locator("#rows img").evaluateAll((imgs) => imgs.map((img) => img.getAttribute("src")));
    assert.deepEqual(rowSources, [assets.base + encodeURIComponent(thumb)], "the others show their extension box");
    await queue(page, "generate_preview", { hold: true });
    await pick(page, "paint.tga");
    const index = await heldIndex(page, "generate_preview");
    assert.deepEqual((await calls(page, "generate_preview"))[0].args, { path: path("paint.tga") });
    assert.equal(await page.textContent("#previewBlank"), "Loading preview…");
    assert.equal(await page.isHidden("#previewImg"), true);
    assert.match(await rowOf(page, "glass_s.dds").locator(".extBox").textContent(), /\.DDS/);
    await settle(page, index, { value: `${PREVIEWS}a1\\paint.png` });
    await page.locator("#previewImg:not([hidden])").waitFor();
    assert.equal(await page.getAttribute("#previewImg", "src"), assets.base + encodeURIComponent(`${PREVIEWS}a1\\paint.png`));
    assert.equal(await page.evaluate(() => document.getElementById("previewImg").naturalWidth), 64);

    await queue(page, "generate_preview", { error: "DDS engine missing." });
    await pick(page, "glass_s.dds");
    await page.locator("#previewBlank", { hasText: "Preview unavailable for this texture." }).waitFor();
    await pick(page, "paint.tga");
    await pick(page, "glass_s.dds");
    assert.equal(await page.textContent("#previewBlank"), "Preview unavailable for this texture.");
    assert.equal((await calls(page, "generate_preview")).length, 2, "neither preview is asked for again");
    assert.equal(await page.isHidden("#previewTabs"), true);
    await page.close();
  });

  test("output folder chooser and the conversion round trip", async () => {
    const page = await openDesktop();
    await addAll(page);

    // Custom sizes as typed by the user.
    await pick(page, "body_d.png");
    await page.selectOption("#resolution", "custom");
    await page.fill("#customW", "2");
    await page.locator("#customW").dispatchEvent("change");
    await page.fill("#customH", "512.5");
    await page.locator("#customH").dispatchEvent("change");
    await page.selectOption("#compression", "bc1");

    // A cancelled first choice falls back to the default folder.
    await queue(page, "dialog|open", { value: null });
    await page.selectOption("#outputMode", "custom");
    await page.waitForFunction(() => document.getElementById("outputMode").value === "dds-folder");
    assert.deepEqual((await calls(page, "dialog|open")).at(-1).args, {
      multiple: false, directory: true, title: "Choose DDS output folder",
    });
    assert.equal(await page.textContent("#outputText"), "DDS Output folder beside source · Keep original names");
    await queue(page, "dialog|open", { value: "D:\\out" });
    await page.selectOption("#outputMode", "custom");
    await toast(page, "Output folder selected.");
    assert.equal(await page.textContent("#outputText"), "Chosen folder: D:\\out");
    await page.selectOption("#outputMode", "same");
    assert.equal(await page.textContent("#outputText"), "Same folder as each source texture · Keep original names");
    await queue(page, "dialog|open", { value: null });
    await page.selectOption("#outputMode", "custom");
    await page.waitForFunction(() => window.__mock.calls.filter((c) => c.cmd === "dialog|open").length === 4);
    assert.equal(await page.inputValue("#outputMode"), "custom", "an earlier folder keeps the choice");
    assert.equal(await page.textContent("#outputText"), "Chosen folder: D:\\out");
    await page.selectOption("#existing", "skip");

    // Two selected textures hidden by the filter are exactly what is sent.
    await rowOf(page, "body_d.png").locator(".rowCheck").check();
    await rowOf(page, "glass.png").locator(".rowCheck").check();
    await page.click('#filters [data-filter="normal"]');
    assert.equal(await rowOf(page, "body_d.png").count(), 0);
    await queue(page, "convert_textures", { hold: true });
    await page.click("#convert");
    const index = await heldIndex(page, "convert_textures");
    assert.equal(await page.textContent("#convert"), "CONVERTING 2…");
    assert.equal(await page.isDisabled("#convert"), true);
    await screenshot(page, "desktop-converting-1440");
    const sent = (await calls(page, "convert_textures"))[0].args;
    assert.deepEqual(sent, {
      files: [
        { path: path("body_d.png"), type: "diffuse", hasAlpha: false, resolution: "custom", customWidth: 4, customHeight: 512.5, compression: "bc1", mips: "auto", relativePath: "car\\body_d.png" },
        { path: path("glass.png"), type: "unclassified", hasAlpha: true, resolution: "original", customWidth: 1024, customHeight: 1024, compression: "auto", mips: "auto", relativePath: "car\\glass.png" },
      ],
      options: { outputMode: "custom", existingMode: "skip", customOutputDir: "D:\\out", keepFolders: false },
    });
    // Settings stay usable while the batch converts.
    await page.click('#filters [data-filter="all"]');
    await settle(page, index, {
      value: {
        converted: [path("body_d.png")],
        failed: [path("glass.png")],
        skipped: [],
        outputs: [{ source: path("body_d.png"), output: "D:\\out\\body_d.dds", compression: "DXT1 / BC1" }],
        message: "Converted 1 of 2 textures. 1 failed.",
      },
    });
    await result(page, "Converted 1 of 2 textures. 1 failed. · Saved in D:\\out");
    assert.equal(await page.isVisible("#showFailed"), true);
    assert.equal(await page.textContent("#convert"), "CONVERT TO DDS →");
    assert.equal(await page.isEnabled("#convert"), true);
    assert.equal((await cells(page, "body_d.png"))[6], "Converted");
    assert.equal((await cells(page, "glass.png"))[6], "Issue");
    assert.equal(await page.textContent("#issue"), "1");
    await page.click('.chip[data-filter="issue"]');
    assert.deepEqual(await rowNames(page), ["glass.png"]);
    await page.click('#filters [data-filter="converted"]');
    assert.deepEqual(await rowNames(page), ["body_d.png"]);

    // The result and its preview.
    await pick(page, "body_d.png");
    assert.equal(await page.isVisible("#previewTabs"), true);
    assert.deepEqual(await texts(page, "#previewTabs .tab.active"), ["Original"]);
    await queue(page, "generate_preview", { value: `${PREVIEWS}b2\\body_d.png` });
    await page.click('#previewTabs [data-mode="converted"]');
    await page.waitForFunction(
      (src) => document.getElementById("previewImg").getAttribute("src") === src,
      assets.base + encodeURIComponent(`${PREVIEWS}b2\\body_d.png`),
    );
    assert.deepEqual((await calls(page, "generate_preview")).at(-1).args, { path: "D:\\out\\body_d.dds" });
    assert.deepEqual(await texts(page, "#previewTabs .tab.active"), ["DDS Result"]);
    await page.locator("#previewImg:not([hidden])").waitFor();
    await page.evaluate(() => document.getElementById("previewImg").decode());
    await screenshot(page, "desktop-converted-1440");
    // A row's type list keeps the tab; a click on a row shows the original.
    await rowOf(page, "body_d.png").locator(".typeSel").selectOption("specular");
    assert.deepEqual(await texts(page, "#previewTabs .tab.active"), ["DDS Result"]);
    await page.click('#filters [data-filter="all"]');
    await rowOf(page, "body_d.png").locator("td").nth(4).click();
    assert.deepEqual(await texts(page, "#previewTabs .tab.active"), ["Original"]);

    // A failing command leaves the batch as it was.
    await queue(page, "convert_textures", { error: "DDS engine missing. Keep texconv.exe in the same folder as Quillmoor Texmint.exe" });
    await page.click("#convert");
    await toast(page, "Conversion error: DDS engine missing. Keep texconv.exe in the same folder as Quillmoor Texmint.exe");
    assert.equal((await calls(page, "convert_textures")).at(-1).args.files.length, 2);
    assert.equal((await cells(page, "body_d.png"))[6], "Converted");
    assert.equal(await page.textContent("#convert"), "CONVERT TO DDS →");

    // Nothing selected: the whole batch; a skipped texture keeps its status.
    await rowOf(page, "body_d.png").locator(".rowCheck").uncheck();
    await rowOf(page, "glass.png").locator(".rowCheck").uncheck();
    await queue(page, "convert_textures", {
      value: { converted: [], failed: [], skipped: [path("glass.png")], outputs: [], message: "" },
    });
    await page.click("#convert");
    await result(page, "Conversion finished.");
    const whole = (await calls(page, "convert_textures")).at(-1).args.files.map((f) => f.path);
    assert.deepEqual(whole, records.map((r) => r.path));
    assert.equal((await cells(page, "glass.png"))[6], "Issue");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("custom output without a folder asks first; an empty batch has nothing to convert", async () => {
    const page = await openDesktop();
    await addAll(page);
    // The output list on "Choose folder…" while its chooser is still open, and Convert pressed.
    await queue(page, "dialog|open", { hold: true }, { value: null });
    await page.selectOption("#outputMode", "custom");
    const chooser = await heldIndex(page, "dialog|open");
    await page.click("#convert");
    await toast(page, "Choose an output folder first.");
    assert.equal((await calls(page, "convert_textures")).length, 0);
    await settle(page, chooser, { value: "E:\\dds" });
    await toast(page, "Output folder selected.");

    await queue(page, "convert_textures", { value: { converted: [], failed: [], skipped: [], outputs: [], message: "Nothing to do." } });
    await page.click("#convert");
    await result(page, "Nothing to do.");
    assert.equal((await calls(page, "convert_textures"))[0].args.options.customOutputDir, "E:\\dds");
    assert.equal(await page.textContent("#outputText"), "Chosen folder: E:\\dds");

    // A result preview that failed is not asked for again, not even for a newer result.
    const converted = (output) => ({
      value: {
        converted: [path("body_d.png")], failed: [], skipped: [],
        outputs: [{ source: path("body_d.png"), output, compression: "DXT1 / BC1" }], message: "Done.",
      },
    });
    await rowOf(page, "body_d.png").locator(".rowCheck").check();
    await queue(page, "convert_textures", converted("E:\\dds\\body_d.dds"));
    await page.click("#convert");
    await result(page, "Done. · Saved in E:\\dds");
    await pick(page, "body_d.png");
    await queue(page, "generate_preview", { error: "Texture file was not found." });
    await page.click('#previewTabs [data-mode="converted"]');
    await page.locator("#previewBlank", { hasText: "Preview unavailable for this texture." }).waitFor();
    await queue(page, "convert_textures", converted("E:\\dds\\body_d_1.dds"));
    await page.click("#convert");
    await page.waitForFunction(() =>
      window.__mock.calls.filter((c) => c.cmd === "convert_textures").length === 3 &&
      document.getElementById("convert").textContent === "CONVERT TO DDS →");
    assert.deepEqual(await texts(page, "#previewTabs .tab.active"), ["DDS Result"]);
    assert.equal(await page.textContent("#previewBlank"), "Preview unavailable for this texture.");
    assert.equal((await calls(page, "generate_preview")).length, 1);

    await page.click("#clearBtn");
    await page.evaluate(() => document.getElementById("convert").click());
    await toast(page, "Add a texture first.");
    await page.close();
  });

  test("a running batch: progress as textures end, cancel, failure reasons and results", async () => {
    const page = await openDesktop();
    await addAll(page);
    const chosen = ["body_d.png", "glass.png", "trim_n.png", "paint.tga"];
    for (const name of chosen) await rowOf(page, name).locator(".rowCheck").check();
    await queue(page, "convert_textures", { hold: true });
    await page.click("#convert");
    const index = await heldIndex(page, "convert_textures");
    assert.equal(await page.textContent("#convert"), "CONVERTING 4…");
    assert.equal(await page.isDisabled("#convert"), true);
    assert.equal(await page.isVisible("#cancelConvert"), true);
    assert.equal(await page.textContent("#progressText"), "0 of 4");

    // Textures end in their own order; each row shows its outcome at once.
    const out = "C:\\mods\\car\\DDS Output\\";
    const reason = "The engine could not read this file: not a PNG, JPEG, TGA, BMP or DDS image";
    await emit(page, "convert-progress", { done: 1, total: 4, path: path("trim_n.png"), verdict: "converted", output: `${out}trim_n.dds`, reason: null });
    await rowOf(page, "trim_n.png").locator(".badge", { hasText: "Converted" }).waitFor();
    assert.equal(await rowOf(page, "trim_n.png").getAttribute("title"), `Output: ${out}trim_n.dds`);
    assert.match(await page.textContent("#progressText"), /^1 of 4 · (about \d+ (s|min)|less than 5 s) left$/);
    await emit(page, "convert-progress", { done: 2, total: 4, path: path("glass.png"), verdict: "failed", output: null, reason });
    await rowOf(page, "glass.png").locator(".badge", { hasText: "Issue" }).waitFor();
    assert.equal(await rowOf(page, "glass.png").getAttribute("title"), `Conversion failed: ${reason}`);
    // A repeated event, or one for a texture not sent, changes nothing.
    await emit(page, "convert-progress", { done: 2, total: 4, path: path("glass.png"), verdict: "failed", output: null, reason });
    await emit(page, "convert-progress", { done: 3, total: 4, path: "C:\\elsewhere.png", verdict: "converted", output: "x", reason: null });
    await page.locator("#progressText", { hasText: /^2 of 4/ }).waitFor();
    const fill = await page.locator("#progressFill").evaluate((el) => parseFloat(el.style.width));
    assert.ok(fill > 0 && fill < 100, `the bar is partly filled (${fill}%)`);
    await screenshot(page, "desktop-progress-1440");

    await queue(page, "cancel_conversion", { value: true });
    await page.click("#cancelConvert");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "cancel_conversion"));
    assert.equal(await page.isDisabled("#cancelConvert"), true);
    assert.equal(await page.textContent("#progressText"), "2 of 4 · cancelling…");
    await settle(page, index, {
      value: {
        converted: [path("trim_n.png")], failed: [path("glass.png")], skipped: [],
        outputs: [{ source: path("trim_n.png"), output: `${out}trim_n.dds`, compression: "DXT1 / BC1" }],
        message: "Converted 1 of 4 textures. 1 failed. · 2 cancelled",
        failures: [{ path: path("glass.png"), reason }],
        cancelled: [path("body_d.png"), path("paint.tga")],
      },
    });
    await result(page, `Converted 1 of 4 textures. 1 failed. · 2 cancelled · Saved in ${out.slice(0, -1)}`);
    assert.equal(await page.textContent("#convert"), "CONVERT TO DDS →");
    assert.equal(await page.isHidden("#cancelConvert"), true);
    assert.equal(await page.isHidden("#progress"), true);
    assert.equal((await cells(page, "body_d.png"))[6], "Ready", "a cancelled texture keeps its status");
    assert.equal((await cells(page, "paint.tga"))[6], "Review");

    // The failed texture says why, first in the inspector and on its row, and no longer
    // that its resolution looks good.
    await pick(page, "glass.png");
    assert.deepEqual([await page.textContent("#problemTitle"), await page.textContent("#problemText")], ["Conversion failed", reason]);
    assert.equal(await rowOf(page, "glass.png").locator(".texProblem").textContent(), reason);
    const checks = await texts(page, "#checks li");
    assert.ok(!checks.includes("✓ Resolution looks good"), checks.join(" | "));
    assert.equal(await page.isHidden("#resultBox"), true);
    await rowOf(page, "glass.png").hover();
    await screenshot(page, "desktop-failure-1440");

    // The converted one: where it went, its folder opened on request, and the result's own facts.
    await pick(page, "trim_n.png");
    assert.equal(await page.textContent("#resultPath"), `${out}trim_n.dds`);
    assert.equal(await page.getAttribute("#resultPath", "title"), `${out}trim_n.dds`);
    await queue(page, "shell|open_folder", { value: null }, { error: "The folder is outside the allowed scope." });
    await page.click("#openFolder");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "shell|open_folder"));
    assert.deepEqual((await calls(page, "shell|open_folder"))[0].args, { path: `${out}trim_n.dds` });
    await page.click("#openFolder");
    await toast(page, "Could not open the folder: The folder is outside the allowed scope.");
    assert.equal(await page.textContent("#metaFormat"), "PNG");
    await queue(page, "generate_preview", { value: `${PREVIEWS}b2\\body_d.png` });
    await page.click('#previewTabs [data-mode="converted"]');
    assert.equal(await page.textContent("#metaFormat"), "DDS · DXT1 / BC1");
    assert.equal(await page.textContent("#metaSize"), "64 × 64");
    assert.equal(await page.textContent("#metaFileSize"), formatSize(128 + textureBytes(64, 64, "bc1")));

    // A report without reasons (an older shell) still marks the failure.
    for (const name of ["body_d.png", "trim_n.png", "paint.tga"]) await rowOf(page, name).locator(".rowCheck").uncheck();
    await queue(page, "convert_textures", {
      value: { converted: [], failed: [path("glass.png")], skipped: [], outputs: [], message: "Converted 0 of 1 textures. 1 failed." },
    });
    await page.click("#convert");
    await result(page, "Converted 0 of 1 textures. 1 failed.");
    assert.equal(await rowOf(page, "glass.png").getAttribute("title"), "Conversion failed");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("the inspector's mipmaps: what Auto makes of the texture under its type, and a mode of its own", async () => {
    const byType = (normal) => ({
      diffuse: { mode: "colour", reason: "Colour in linear light." },
      normal: { mode: normal, reason: normal === "normal" ? "Its pixels hold unit vectors." : "Not vectors." },
      specular: { mode: "plain", reason: "Data." },
      emissive: { mode: "colour", reason: "Colour in linear light." },
      unclassified: { mode: "colour", reason: "Colour in linear light." },
    });
    const page = await openDesktop({ mips: { [path("trim_n.png")]: byType("normal"), [path("body_d.png")]: byType("plain") } });
    await addAll(page);
    await pick(page, "trim_n.png");
    await page.locator("#mipsNote", { hasText: "Auto: Normal map. Its pixels hold unit vectors." }).waitFor();
    assert.equal(await page.inputValue("#mipsSelect"), "auto");
    // The type decides what Auto makes of it, without asking the file again.
    await page.selectOption("#typeSelect", "specular");
    await page.locator("#mipsNote", { hasText: "Auto: Plain. Data." }).waitFor();
    await page.selectOption("#typeSelect", "normal");
    await page.selectOption("#mipsSelect", "plain");
    await page.locator("#mipsNote", { hasText: "Chosen for this texture." }).waitFor();
    await pick(page, "body_d.png");
    await page.locator("#mipsNote", { hasText: "Auto: Colour (linear light)." }).waitFor();
    // Each file is asked once (the first texture while it was the inspector's, then the one picked).
    const asked = (await calls(page, "inspect_textures")).filter((c) => c.args.mips === true).map((c) => c.args.paths);
    assert.deepEqual(asked.flat().sort(), [path("body_d.png"), path("trim_n.png")]);
    await screenshot(page, "desktop-mipmaps-1440");

    await rowOf(page, "trim_n.png").locator(".rowCheck").check();
    await rowOf(page, "body_d.png").locator(".rowCheck").check();
    await queue(page, "convert_textures", {
      value: {
        converted: [path("body_d.png"), path("trim_n.png")], failed: [], skipped: [],
        outputs: [
          { source: path("body_d.png"), output: `${DIR}DDS Output\\body_d.dds`, compression: "DXT5 / BC3", mips: "colour" },
          { source: path("trim_n.png"), output: `${DIR}DDS Output\\trim_n.dds`, compression: "DXT1 / BC1", mips: "plain" },
        ],
        message: "2 converted · 0 skipped · 0 failed",
      },
    });
    await page.click("#convert");
    await result(page, `2 converted · 0 skipped · 0 failed · Saved in ${DIR}DDS Output`);
    const sent = (await calls(page, "convert_textures"))[0].args.files.map((f) => [f.path, f.mips]);
    assert.deepEqual(sent, [[path("body_d.png"), "auto"], [path("trim_n.png"), "plain"]]);
    await page.locator("#mipsNote", { hasText: "Last conversion: Colour (linear light)." }).waitFor();
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("folders over 16 MiB are flagged, and Fit under 16 MiB sets sizes to review", async () => {
    const BIG = "C:\\mods\\big\\";
    const big = ["hull_d.dds", "deck_d.dds", "sail_d.dds"].map((name) => ({
      path: BIG + name, name, relativePath: `big\\${name}`, ext: "dds", size: 5592560, width: 2048, height: 2048, hasAlpha: true,
    }));
    const small = { path: `${BIG}flag_d.dds`, name: "flag_d.dds", relativePath: "big\\flag_d.dds", ext: "dds", size: 43832, width: 256, height: 128, hasAlpha: true };
    const page = await openDesktop();
    await queue(page, "scan_paths", { value: [...records, ...big, small] });
    await emit(page, "drag-drop", { paths: [DIR, BIG], position: { x: 1, y: 1 } });
    await toast(page, "12 textures added.");
    await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
    assert.equal(await page.textContent("#overBudget"), "1 folder over 16 MiB");
    assert.equal(await rowOf(page, "hull_d.dds").locator(".overFlag").textContent(), "over 16 MiB");
    assert.equal(await rowOf(page, "body_d.png").locator(".overFlag").count(), 0);
    assert.equal(await rowOf(page, "hull_d.dds").locator(".outSize").textContent(), formatSize(textureBytes(2048, 2048, "bc3")));
    await page.click("#overBudget");
    assert.deepEqual(await rowNames(page), ["hull_d.dds", "deck_d.dds", "sail_d.dds", "flag_d.dds"]);
    assert.deepEqual(await texts(page, "#filters .filterBtn.active"), []);

    await pick(page, "deck_d.dds");
    assert.match(await page.textContent("#metaBudget"), /over 16 MiB$/);
    assert.equal(await page.isVisible("#budgetBar"), true);
    await screenshot(page, "desktop-budget-1440");
    await page.click("#fitFolder");
    await toast(page, /This folder fits under 16 MiB now: \d+ textures? resized\. Review before converting\./);
    assert.equal(await page.isHidden("#overBudget"), true);
    assert.equal(await page.isHidden("#budgetBar"), true);
    assert.match(await page.textContent("#metaBudget"), /of 16 MiB$/);

    // The new sizes are the rows' own settings, sent as they are; nothing grew.
    await page.click('#filters [data-filter="all"]');
    await queue(page, "convert_textures", { value: { converted: [], failed: [], skipped: [], outputs: [], message: "ok" } });
    await page.click("#convert");
    await result(page, "ok");
    const sent = (await calls(page, "convert_textures"))[0].args.files.filter((f) => f.path.startsWith(BIG));
    const resized = sent.filter((f) => f.resolution !== "original");
    assert.ok(resized.length >= 1, "at least one texture is halved");
    for (const f of resized) assert.equal(f.resolution, "1024", `${f.path} takes the square preset`);
    assert.equal(sent.find((f) => f.path === small.path).resolution, "original", "a small texture is not enlarged");
    assert.ok(await rowOf(page, resized[0].path.slice(BIG.length)).locator(".ownMark").count() === 1);
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
