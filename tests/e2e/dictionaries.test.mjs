// Texture dictionaries in the real window: a resource folder holding .ytd files and sources
// is dropped on it; its dictionaries show as groups with their textures (a texture's preview
// from its data), the over-budget one is fitted into "Fitted" beside it, and the sources are
// converted with "One .ytd per folder" into a dictionary whose graphics size is the one the
// page predicted. Screenshots in E2E_ARTIFACTS.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";

import { png } from "../support/images.mjs";
import { BIN, HELPER, TITLE, geometry, saveShot, sleep, startProgram, until, windows, x } from "./harness.mjs";

const SAMPLES = join(dirname(fileURLToPath(import.meta.url)), "..", "ytd", "samples");
const OVER = "25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd"; // 17.00 MiB, 62 textures
const HUD = "ThatMadCap_minimal-hud_minimap.ytd"; // 3.14 MiB, 11 textures
const TEXMINT = BIN ? join(dirname(BIN), "texmint") : null;

function listJson(path) {
  return JSON.parse(execFileSync(TEXMINT, ["ytd", "list", "--json", path], { encoding: "utf8" }))[0];
}

describe("texture dictionaries in the window", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-ytd-"));
  const resource = join(root, "myresource");
  const stream = join(resource, "stream");
  const hud = join(resource, "hud");
  let driver;
  let session;
  let windowId;

  const headerOf = (name) => `#rows .dictHeadBox[data-path$='${name}']`;
  // The table draws only the rows in view: scrolls it down until a row matching `css` is drawn.
  const reveal = (css) =>
    session.runAsync(
      `const box = document.getElementById('tableBox');
       box.scrollTop = 0;
       for (let i = 0; i < 200 && !document.querySelector(args[0]); i += 1) {
         box.scrollTop += 200;
         await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 20)));
       }
       return Boolean(document.querySelector(args[0]));`,
      css,
    );
  // Brought into view first, then clicked as a user's click would reach it.
  const press = (css) =>
    session.run(
      `const el = document.querySelector(arguments[0]);
       el.scrollIntoView({ block: 'center' });
       el.click();`,
      css,
    );

  before(async () => {
    assert.ok(BIN && existsSync(BIN), `the program is built (TEXMINT_BIN=${BIN})`);
    mkdirSync(stream, { recursive: true });
    mkdirSync(hud, { recursive: true });
    copyFileSync(join(SAMPLES, OVER), join(stream, "car.ytd"));
    copyFileSync(join(SAMPLES, HUD), join(stream, "minimap.ytd"));
    writeFileSync(join(hud, "bar_d.png"), png(64, 32, (x0) => [x0 * 4, 90, 160]));
    writeFileSync(join(hud, "glow.png"), png(32, 32, (x0, y0) => [255, 220, 90, (x0 + y0) * 4]));
    writeFileSync(join(hud, "icon.png"), png(128, 128, (x0, y0) => [(x0 ^ y0) & 255, x0 * 2, y0 * 2]));
    ({ driver, session } = await startProgram());
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (session) await session.end().catch(() => {});
    if (driver) driver.kill();
    rmSync(root, { recursive: true, force: true });
  });

  test("a dropped resource folder shows its dictionaries as groups beside its sources", async () => {
    assert.ok(HELPER && existsSync(HELPER), "the X11 helper is built");
    const source = spawn(HELPER, ["drag", resource], { stdio: "ignore" });
    try {
      await until(() => windows("^texmint-drag-source$")[0], 10000, "the drag source appears");
      const target = geometry(windowId);
      x("xdotool", "mousemove", "--sync", "40", "40");
      x("xdotool", "mousedown", "1");
      for (let step = 1; step <= 12; step += 1) {
        const px = Math.round(40 + ((target.x + 700 - 40) * step) / 12);
        const py = Math.round(40 + ((target.y + 400 - 40) * step) / 12);
        x("xdotool", "mousemove", String(px), String(py));
        await sleep(80);
      }
      await sleep(400);
      x("xdotool", "mouseup", "1");
      await session.waitFor("return document.querySelectorAll('#rows .dictHeadBox').length === 2", 20000);
    } finally {
      source.kill();
    }
    await session.waitFor("return document.querySelectorAll('#rows tr[data-id]').length === 3", 20000);
    const car = await session.run(
      `const head = document.querySelector(arguments[0]);
       return { text: head.textContent, fit: Boolean(head.querySelector('.dictFit')),
                rows: document.querySelectorAll('#rows tr.dictTex').length };`,
      headerOf("car.ytd"),
    );
    assert.match(car.text, /62 textures/);
    assert.match(car.text, /17\.0 MiB, over 16 MiB/);
    assert.ok(car.fit, "the over-budget dictionary offers Fit under 16 MiB");
    const minimap = await session.run("return document.querySelector(arguments[0]).textContent", headerOf("minimap.ytd"));
    assert.match(minimap, /11 textures/);
    assert.doesNotMatch(minimap, /Fit under/);
    // The big one joins folded; unfolded, its textures are listed too.
    assert.equal(car.rows, 11);
    await press(`${headerOf("car.ytd")} .dictName`);
    await session.waitFor("return document.querySelectorAll('#rows tr.dictTex').length > 11");

    // A texture of a dictionary: its thumbnail in its row, its preview in the inspector.
    assert.ok(await reveal("#rows tr.dictTex[data-texture$=':Leather_2']"), "Leather_2 has a row");
    await press("#rows tr.dictTex[data-texture$=':Leather_2'] .texName");
    await session
      .waitFor(
        `const img = document.getElementById('previewImg');
         return !img.hidden && img.complete && img.naturalWidth === 512;`,
        30000,
      )
      .catch(async (error) => {
        const shown = await session.run(
          `const img = document.getElementById('previewImg');
           return [document.getElementById('previewName').textContent, document.getElementById('previewBlank').textContent,
                   img.hidden, img.getAttribute('src'), img.naturalWidth];`,
        );
        throw new Error(`${error.message}; the inspector shows ${JSON.stringify(shown)}`);
      });
    assert.equal(await session.run("return document.getElementById('metaFormat').textContent"), "A8R8G8B8 · 8 levels");
    // The rows in view get their thumbnails, rendered from the dictionary's data.
    await session.waitFor(
      "return document.querySelector(\"#rows tr.dictTex[data-texture$=':Leather_2'] img.thumb\")?.complete",
      30000,
    );
    saveShot("ytd-01-dropped", windowId);
    // Folded again, the groups after it are in view.
    await session.run("document.getElementById('tableBox').scrollTop = 0");
    await press(`${headerOf("car.ytd")} .dictName`);
    await session.waitFor("return !document.querySelector(\"#rows tr.dictTex[data-texture$=':Leather_2']\")");
  });

  test("Fit under 16 MiB writes the fitted dictionary into Fitted and shows it", async () => {
    const original = readFileSync(join(stream, "car.ytd"));
    await press(`${headerOf("car.ytd")} .dictFit`);
    const fitted = join(stream, "Fitted", "car.ytd");
    await session.waitFor(`return Boolean(document.querySelector(arguments[0]))`, 60000, `#rows .dictHeadBox[data-path='${fitted}']`);
    const toast = await session.run("return document.getElementById('toast').textContent");
    assert.match(toast, /^Fitted: 17\.00 MiB → 15\.50 MiB · 1 texture shrunk · Saved as /);
    const listed = listJson(fitted);
    assert.ok(listed.graphicsBytes <= 16 * 1024 * 1024);
    assert.equal(listed.textures.length, 62);
    assert.ok(readFileSync(join(stream, "car.ytd")).equals(original), "the original is unchanged");
    const head = await session.run("return document.querySelector(arguments[0]).textContent", `#rows .dictHeadBox[data-path='${fitted}']`);
    assert.match(head, /15\.5 MiB of 16 MiB/);
    saveShot("ytd-02-fitted", windowId);
  });

  test("One .ytd per folder packs the sources into the dictionary the page predicted", async () => {
    await session.run(
      `const select = document.getElementById('packMode');
       select.value = 'ytd';
       select.dispatchEvent(new Event('change', { bubbles: true }));`,
    );
    const plan = await session.waitFor(
      "const t = document.getElementById('outputText').textContent; return t.startsWith('One .ytd per folder') && t;",
    );
    assert.match(plan, /1 dictionary · hud\.ytd /);
    saveShot("ytd-03-pack-plan", windowId);
    await press("#convert");
    const packed = join(hud, "DDS Output", "hud.ytd");
    await session.waitFor("return Boolean(document.querySelector(arguments[0]))", 60000, `#rows .dictHeadBox[data-path='${packed}']`);
    const result = await session.run("return document.getElementById('resultText').textContent");
    assert.match(result, /^3 converted · 0 skipped · 0 failed.*1 dictionary written/);
    const listed = listJson(packed);
    assert.deepEqual(listed.textures.map((t) => t.name).sort(), ["bar_d", "glow", "icon"]);
    // The graphics size written is the one the footer showed before converting.
    const head = await session.run("return document.querySelector(arguments[0]).textContent", `#rows .dictHeadBox[data-path='${packed}']`);
    const shown = plan.match(/hud\.ytd ([0-9.]+ [KM]iB)/)[1];
    assert.ok(head.includes(shown), `${head} shows ${shown}`);
    assert.equal(
      listed.graphicsBytes,
      await session.runAsync(
        `const { graphicsBytes, textureBytes } = await import('./js/budget.js');
         return graphicsBytes([textureBytes(64, 32, 'bc1'), textureBytes(32, 32, 'bc3'), textureBytes(128, 128, 'bc1')]);`,
      ),
    );
    saveShot("ytd-04-packed", windowId);
  });
});
