// Texture dictionaries on the page, with a scripted desktop bridge: a walk's
// dictionaries become groups, a texture's preview is asked for by its name, a
// fit runs with its output choice, progress and cancel, and "One .ytd per
// folder" sends the pack option, shows each dictionary's budget first and
// takes in the dictionaries written.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startAssetServer, startPageServer } from "../support/server.mjs";
import { installBridge } from "../support/bridge.mjs";
import { launch, newPage, screenshot, texts } from "../support/browser.mjs";
import { png, warmOpaque } from "../support/images.mjs";
import { graphicsBytes, textureBytes } from "../../../ui/js/budget.js";
import { memoryText } from "../../../ui/js/dictionaries.js";

const MiB = 1024 * 1024;
const DIR = "C:\\mods\\res\\";
const CAR = `${DIR}stream\\car.ytd`;
const FITTED = `${DIR}stream\\Fitted\\car.ytd`;
const PREVIEW = "C:\\Temp\\QuillmoorTexmint\\previews\\c1\\Leather_2.png";

let server;
let assets;
let browser;

const texture = (name, format = "DXT5", width = 512, height = 512, levels = 10) =>
  ({ name, width, height, format, levels, bytes: width * height });
const carRecord = (path = CAR, graphicsBytes = 17 * MiB) => ({
  path, graphicsBytes, systemBytes: 16384, overBudget: graphicsBytes > 16 * MiB,
  textures: [texture("Leather_2", "A8R8G8B8"), texture("21", "DXT5", 640, 480, 1)], size: 3448639, error: null,
});
const source = {
  path: `${DIR}hud\\bar_d.png`, name: "bar_d.png", relativePath: "res\\hud\\bar_d.png", ext: "png", size: 100,
  width: 64, height: 32, hasAlpha: false,
};
const walk = {
  textures: [source],
  dictionaries: [{ path: CAR, name: "car.ytd", relativePath: "res\\stream\\car.ytd", size: 3448639 }],
  problems: [],
  cancelled: false,
};

before(async () => {
  server = await startPageServer();
  assets = await startAssetServer();
  browser = await launch();
  assets.add(PREVIEW, png(64, 64, warmOpaque));
  assets.add(source.path, png(64, 32, warmOpaque));
});

after(async () => {
  await browser?.close();
  await assets?.close();
  await server?.close();
});

async function openWithDrop() {
  const page = await newPage(browser.context);
  await page.addInitScript(installBridge, { assetBase: assets.base });
  await page.goto(server.url);
  await page.waitForFunction(() => window.__mock.listening().includes("fit-progress"));
  await queue(page, "scan_paths", { value: walk });
  await queue(page, "read_dictionaries", { value: [carRecord()] });
  await page.evaluate((paths) => window.__mock.emit("drag-drop", { paths, position: { x: 1, y: 1 } }), [`${DIR}`]);
  await toast(page, "1 textures added. 1 texture dictionary added.");
  return page;
}

const queue = (page, cmd, ...answers) => page.evaluate(([c, a]) => window.__mock.queue(c, ...a), [cmd, answers]);
const calls = (page, cmd) => page.evaluate((c) => window.__mock.calls.filter((x) => x.cmd === c), cmd);
const emit = (page, event, payload) => page.evaluate(([e, p]) => window.__mock.emit(e, p), [event, payload]);
const settle = (page, index, answer) => page.evaluate(([i, a]) => window.__mock.settle(i, a), [index, answer]);
const heldIndex = (page, cmd) =>
  page.waitForFunction((c) => window.__mock.held.find((h) => h.cmd === c && !h.done)?.index, cmd).then((h) => h.jsonValue());
const toast = (page, text) => page.locator("#toast.show", { hasText: text }).waitFor();
const head = (page, path) => page.locator(`#rows .dictHeadBox[data-path="${path.replaceAll("\\", "\\\\")}"]`);

describe("texture dictionaries", () => {
  test("a walk's dictionary is a group; its texture's preview is asked for by name", async () => {
    const page = await openWithDrop();
    assert.deepEqual((await calls(page, "scan_paths"))[0].args, { paths: [DIR], detail: true });
    assert.deepEqual((await calls(page, "read_dictionaries"))[0].args, { paths: [CAR] });
    const header = head(page, CAR);
    await header.waitFor();
    const text = await header.textContent();
    assert.match(text, /res\\stream\\car\.ytd/);
    assert.match(text, /2 textures · 3\.3 MiB file/);
    assert.match(text, /17\.0 MiB, over 16 MiB/);
    assert.equal(await header.locator(".dictFit").textContent(), "Fit under 16 MiB");
    assert.deepEqual(await texts(page, "#rows tr.dictTex .texName"), ["Leather_2", "21"]);
    // Dictionary textures are not conversion sources: the batch holds the one source.
    assert.deepEqual(await texts(page, "#rows tr[data-id] .texName"), ["bar_d.png"]);

    // The batch's source first: its settings are shown.
    await page.locator("#rows tr[data-id] .texName").first().click();
    await page.locator("#previewName", { hasText: "bar_d.png" }).waitFor();
    assert.equal(await page.isVisible("#settingsBox"), true);
    await queue(page, "generate_preview", { value: PREVIEW });
    await page.locator("#rows tr.dictTex", { hasText: "Leather_2" }).click();
    await page.locator("#previewImg:not([hidden])").waitFor();
    assert.deepEqual((await calls(page, "generate_preview"))[0].args, { path: CAR, texture: "Leather_2" });
    assert.equal(await page.textContent("#previewName"), "Leather_2");
    assert.equal(await page.textContent("#metaFormat"), "A8R8G8B8 · 10 levels");
    assert.equal(await page.textContent("#metaBudget"), "17.0 MiB, over 16 MiB");
    assert.equal(await page.isDisabled("#resolution"), true);
    // Not converted, so no conversion settings (those shown were the source's).
    assert.equal(await page.isVisible("#settingsBox"), false);
    const thumbnails = (await calls(page, "generate_thumbnail")).filter((c) => c.args.texture);
    assert.deepEqual(thumbnails.map((c) => c.args.texture).sort(), ["21", "Leather_2"]);
    await screenshot(page, "dictionaries-group");

    // Back to the batch: its entry in the inspector, its settings usable again.
    await page.locator("#rows tr[data-id] .texName").first().click();
    await page.locator("#previewName", { hasText: "bar_d.png" }).waitFor();
    assert.equal(await page.isDisabled("#resolution"), false);
    assert.equal(await page.isVisible("#settingsBox"), true);

    // Folded, the group keeps its header only.
    await header.locator(".dictName").click();
    await page.waitForFunction(() => document.querySelectorAll("#rows tr.dictTex").length === 0);
    assert.equal(await page.locator("#rows .dictHeadBox.collapsed").count(), 1);
    // A click on its fit's output list does not unfold it.
    await page.locator("#rows .dictFitOutput").click();
    assert.equal(await page.locator("#rows tr.dictTex").count(), 0);
    await page.close();
  });

  test("Fit under 16 MiB: the output choice, progress, the result joining the page, and cancel", async () => {
    const page = await openWithDrop();
    const header = head(page, CAR);
    await header.locator(".dictFitOutput").selectOption("custom");
    await queue(page, "dialog|open", { value: `${DIR}fitted` });
    await queue(page, "fit_dictionary", { hold: true });
    await header.locator(".dictFit").click();
    const index = await heldIndex(page, "fit_dictionary");
    assert.deepEqual((await calls(page, "fit_dictionary"))[0].args, {
      path: CAR, limitMiB: 16, output: "custom", customOutputDir: `${DIR}fitted`,
    });
    assert.equal((await calls(page, "dialog|open"))[0].args.title, "Choose a folder for the fitted dictionary");
    await emit(page, "fit-progress", { path: CAR, stage: "writing" });
    await header.locator(".dictFitStatus", { hasText: "Fitting… writing…" }).waitFor();
    await queue(page, "read_dictionaries", { value: [carRecord(FITTED, 15.5 * MiB)] });
    await settle(page, index, {
      value: {
        path: CAR, output: FITTED, graphicsBefore: 17 * MiB, graphicsAfter: 15.5 * MiB, limit: 16 * MiB,
        withinLimit: true, leftAlone: false, keptOriginal: null,
        shrunk: [{ name: "Leather_2", oldWidth: 512, oldHeight: 512, newWidth: 256, newHeight: 256, resampled: false }],
        message: "17.00 MiB → 15.50 MiB · 1 texture shrunk",
      },
    });
    await toast(page, `Fitted: 17.00 MiB → 15.50 MiB · 1 texture shrunk · Saved as ${FITTED}`);
    const fitted = head(page, FITTED);
    await fitted.waitFor();
    assert.match(await fitted.textContent(), /15\.5 MiB of 16 MiB/);
    assert.equal(await fitted.locator(".dictFit").count(), 0);
    await header.locator(".dictFit").waitFor();
    await screenshot(page, "dictionaries-fitted");

    // A second fit, cancelled: the program is asked to stop it, the error is told.
    await header.locator(".dictFitOutput").selectOption("in-place");
    await queue(page, "fit_dictionary", { hold: true });
    await header.locator(".dictFit").click();
    const second = await heldIndex(page, "fit_dictionary");
    assert.equal((await calls(page, "fit_dictionary"))[1].args.output, "in-place");
    await queue(page, "cancel_fit", { value: true });
    await header.locator(".dictFitCancel").click();
    await header.locator(".dictFitStatus", { hasText: "Cancelling…" }).waitFor();
    assert.equal((await calls(page, "cancel_fit")).length, 1);
    await settle(page, second, { error: "Cancelled." });
    await toast(page, "Could not fit car.ytd: Cancelled.");
    await header.locator(".dictFit").waitFor();
    await page.close();
  });

  test("One .ytd per folder: the plan before, the pack option sent, the dictionaries written taken in", async () => {
    const page = await openWithDrop();
    await page.selectOption("#packMode", "ytd");
    const predicted = memoryText(graphicsBytes([textureBytes(64, 32, "bc1")]));
    await page.locator("#outputText", { hasText: `One .ytd per folder · 1 dictionary · hud.ytd ${predicted} · ` }).waitFor();
    const packed = `${DIR}hud\\DDS Output\\hud.ytd`;
    await queue(page, "convert_textures", {
      value: {
        converted: [source.path], failed: [], skipped: [], message: "1 converted · 0 skipped · 0 failed",
        outputs: [{ source: source.path, output: packed, compression: "DXT1 / BC1", mips: "plain", texture: "bar_d" }],
        failures: [], cancelled: [],
        dictionaries: [{ folder: `${DIR}hud`, output: packed, textures: 1, graphicsBytes: 4096, overBudget: false }],
      },
    });
    await queue(page, "read_dictionaries", {
      value: [{ ...carRecord(packed, 4096), textures: [texture("bar_d", "DXT1", 64, 32, 7)] }],
    });
    await page.click("#convert");
    await page.locator("#resultText", { hasText: "1 converted · 0 skipped · 0 failed · Saved in C:\\mods\\res\\hud\\DDS Output · 1 dictionary written" }).waitFor();
    assert.equal((await calls(page, "convert_textures"))[0].args.options.pack, "ytd");
    await head(page, packed).waitFor();
    // The result's preview comes from its texture in the dictionary.
    await queue(page, "generate_preview", { value: PREVIEW });
    await page.locator("#rows tr[data-id] .texName").first().click();
    await page.click("#previewTabs [data-mode=converted]");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "generate_preview"));
    assert.deepEqual((await calls(page, "generate_preview"))[0].args, { path: packed, texture: "bar_d" });
    await screenshot(page, "dictionaries-packed");

    // Back to DDS files: the options are those of a plain conversion again.
    await page.selectOption("#packMode", "none");
    await page.locator("#outputText", { hasText: /^DDS Output folder beside source/ }).waitFor();
    await page.close();
  });
});
