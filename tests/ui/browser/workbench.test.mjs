// The page as a modder's workbench, with a scripted bridge: a resource of
// several folders (two peds with the same texture names, a HUD, a car over
// the 16 MiB budget) grouped by folder, targets shown where they are set.

import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startAssetServer, startPageServer } from "../support/server.mjs";
import { installBridge } from "../support/bridge.mjs";
import { launch, newPage, rowNames, screenshot, texts } from "../support/browser.mjs";
import { png, warmOpaque } from "../support/images.mjs";
import { formatSize } from "../../../ui/js/model.js";

const ROOT = "/home/me/mods/resource/";

const record = (relativePath, width, height, hasAlpha = false) => {
  const name = relativePath.split("/").pop();
  return {
    path: ROOT + relativePath, name, relativePath, ext: name.split(".").pop(), size: 1000 + relativePath.length,
    width, height, hasAlpha,
  };
};

const RESOURCE = [
  record("stream/car/body_d.dds", 4096, 4096, true),
  record("stream/car/wheel_d.dds", 4096, 4096, true),
  record("stream/car/glass_s.dds", 2048, 2048, true),
  record("stream/peds/mp_m/jbib_diff_000_a_uni.dds", 1024, 1024),
  record("stream/peds/mp_m/lowr_diff_000_a_uni.dds", 1024, 1024),
  record("stream/peds/mp_f/jbib_diff_000_a_uni.dds", 1024, 1024),
  record("stream/peds/mp_f/lowr_diff_000_a_uni.dds", 1024, 1024),
  record("hud/logo.dds", 256, 128, true),
];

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

async function loaded(records = RESOURCE, viewport = undefined, bridge = {}, added = records.length) {
  const page = await newPage(browser.context, viewport);
  await page.addInitScript(installBridge, { assetBase: assets.base, ...bridge });
  await page.goto(server.url);
  await page.waitForFunction(() => window.__mock?.listening().length >= 5);
  await page.evaluate((value) => window.__mock.queue("scan_paths", { value }), records);
  await page.evaluate((root) => window.__mock.emit("drag-drop", { paths: [root], position: { x: 1, y: 1 } }), ROOT.slice(0, -1));
  await page.locator("#toast.show", { hasText: `${added} textures added.` }).waitFor();
  await page.locator("#summaryLine", { hasText: "Ready to review and convert." }).waitFor();
  return page;
}

const headers = (page) =>
  page.locator("#rows tr[data-group]").evaluateAll((rows) => rows.map((row) => row.querySelector(".groupName").textContent));
const header = (page, label) => page.locator("#rows tr[data-group]", { has: page.locator(".groupName", { hasText: label }) });
const rowOf = (page, relativePath) =>
  page.locator("#rows tr[data-id]", { has: page.locator(`.texName[title="${relativePath}"]`) });

describe("the workbench", () => {
  test("a batch of several folders is grouped by folder, each header with its budget", async () => {
    const page = await loaded();
    assert.equal(await page.isChecked("#groupByFolder"), true, "on by default for several folders");
    assert.deepEqual(await headers(page), [
      "resource/hud", "resource/stream/car", "resource/stream/peds/mp_f", "resource/stream/peds/mp_m",
    ]);
    // The same names in both peds, each under its own folder.
    assert.deepEqual(await rowNames(page), [
      "logo.dds", "body_d.dds", "wheel_d.dds", "glass_s.dds",
      "jbib_diff_000_a_uni.dds", "lowr_diff_000_a_uni.dds", "jbib_diff_000_a_uni.dds", "lowr_diff_000_a_uni.dds",
    ]);
    const car = header(page, "resource/stream/car");
    assert.match(await car.locator(".groupFacts").textContent(), /^3 textures · \d+\.\d MiB$/);
    assert.match(await car.locator(".groupBudget").textContent(), /^\d+\.\d MiB, over 16 MiB$/);
    assert.equal(await car.locator(".meter.over").getAttribute("role"), "meter");
    assert.equal(await header(page, "mp_f").locator(".groupFit").count(), 0, "no Fit for a folder within budget");
    assert.match(await header(page, "mp_f").locator(".groupBudget").textContent(), /^\d+\.\d MiB of 16 MiB$/);
    await screenshot(page, "workbench-grouped-1440");

    // A group folds away and comes back; a search counts what it shows of each folder.
    await car.locator(".groupName").click();
    assert.deepEqual((await rowNames(page)).slice(0, 2), ["logo.dds", "jbib_diff_000_a_uni.dds"]);
    assert.match(await car.getAttribute("class"), /^groupRow collapsed( cursor)?$/);
    await car.locator(".chevron").click();
    assert.equal((await rowNames(page)).length, RESOURCE.length);
    await page.fill("#search", "jbib");
    assert.deepEqual(await headers(page), ["resource/stream/peds/mp_f", "resource/stream/peds/mp_m"]);
    assert.equal(await header(page, "mp_m").locator(".groupFacts").evaluate((el) => el.textContent.split(" · ")[0]), "1 of 2 shown");
    await page.fill("#search", "");

    // Fit from the header brings that folder within budget, and only that folder.
    await car.locator(".groupFit").click();
    await page.locator("#toast.show", { hasText: /This folder fits under 16 MiB now/ }).waitFor();
    assert.match(await car.locator(".groupBudget").textContent(), /of 16 MiB$/);
    assert.equal(await car.locator(".groupFit").count(), 0);

    // The user's choice stands: the rows alone, each naming its folder on its second line.
    await page.uncheck("#groupByFolder");
    assert.equal(await page.locator("#rows tr[data-group]").count(), 0);
    const folders = await page.locator("#rows tr[data-id] .texFolder").evaluateAll((els) => els.map((el) => el.textContent));
    assert.deepEqual(folders.slice(3, 6), ["resource/stream/peds/mp_m", "resource/stream/peds/mp_m", "resource/stream/peds/mp_f"]);
    assert.equal(await page.isVisible("#rows tr[data-id] .texFolder >> nth=0"), true);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("a target size shows on its row at once, and acting from a filter keeps the rows in view", async () => {
    const page = await loaded();
    const body = rowOf(page, "stream/car/body_d.dds");
    const output = () => body.locator("td.outCol .outSize").textContent();
    const before = await output();
    assert.equal(await body.locator("td.dims").textContent(), "4096×4096");

    // From the over-budget chip: the car's rows, fitted; they stay listed, now with their targets.
    await page.click("#overBudget");
    assert.deepEqual(await rowNames(page), ["body_d.dds", "wheel_d.dds", "glass_s.dds"]);
    await body.locator("td.dims").click();
    await page.click("#fitFolder");
    await page.locator("#toast.show", { hasText: /This folder fits under 16 MiB now/ }).waitFor();
    assert.deepEqual(await rowNames(page), ["body_d.dds", "wheel_d.dds", "glass_s.dds"], "the fitted rows stay in view");
    assert.equal(await page.isHidden("#overBudget"), true);
    assert.match(await body.locator("td.dims").textContent(), /^4096×4096 → (2048×2048|1024×1024)$/);
    assert.notEqual(await output(), before, "its output bytes follow at once");
    assert.match(await page.textContent("#metaSize"), /^4096 × 4096 → \d+ × \d+$/);
    await screenshot(page, "workbench-fitted-1440");
    // Until the filter changes: then the list is the filter's again.
    await page.click('#filters [data-filter="all"]');
    await page.click('.chip[data-filter="review"]');
    const review = await rowNames(page);
    await page.locator("#rows tr[data-id]").first().locator(".typeSel").selectOption("normal");
    assert.deepEqual(await rowNames(page), review, "a type changed from a filter keeps its row");

    // A size chosen for a selection shows its arrow; back to the original, the arrow goes.
    await page.click('#filters [data-filter="all"]');
    const logo = rowOf(page, "hud/logo.dds");
    await logo.locator(".rowCheck").check();
    await page.selectOption("#bulkResolution", "pow2");
    await page.click("#applyBulk");
    assert.equal(await logo.locator("td.dims").textContent(), "256×128", "a power-of-two size stays as it is");
    await page.selectOption("#bulkResolution", "1024");
    await page.click("#applyBulk");
    assert.equal(await logo.locator("td.dims").textContent(), "256×128 → 1024×1024");
    await page.selectOption("#bulkResolution", "original");
    await page.click("#applyBulk");
    assert.equal(await logo.locator("td.dims").textContent(), "256×128");
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("files that cannot be read are Unreadable before any conversion, with the reason", async () => {
    const good = png(64, 64, warmOpaque);
    const truncated = good.subarray(0, Math.floor(good.length / 2));
    const records = [
      { ...record("hud/good.png", 64, 64), size: good.length },
      { ...record("hud/cut.png", 64, 64), size: truncated.length },
      { ...record("hud/empty.jpg", null, null), size: 0 },
    ];
    for (const [r, bytes] of [[records[0], good], [records[1], truncated], [records[2], Buffer.alloc(0)]]) assets.add(r.path, bytes);
    const why = `${ROOT}hud/cut.png: bad PNG: end of stream`;
    const page = await loaded(records, undefined, {
      thumbnails: { [records[0].path]: records[0].path },
      thumbnailErrors: { [records[1].path]: `The engine could not read this file: ${why}` },
    });
    // Counted under Issues, with their reason on the row, before anything was converted.
    assert.equal(await page.textContent("#issue"), "2");
    const rows = await page.locator("#rows tr[data-id]").evaluateAll((trs) => trs.map((tr) => [
      tr.querySelector(".texName").textContent, tr.querySelector(".texMeta").textContent, tr.cells[7].textContent,
    ]));
    assert.deepEqual(rows, [
      ["good.png", `resource/hud${formatSize(good.length)} · PNG`, "Review"],
      ["cut.png", "resource/hudbad PNG: end of stream", "Unreadable"],
      ["empty.jpg", "resource/hudThe file is empty.", "Unreadable"],
    ]);
    await page.locator("#rows tr[data-id]").nth(1).locator("td.dims").click();
    assert.deepEqual([await page.textContent("#problemTitle"), await page.textContent("#problemText")], ["Unreadable", "bad PNG: end of stream"]);
    const [problem, stage] = [await page.locator("#problemBox").boundingBox(), await page.locator("#previewStage").boundingBox()];
    assert.ok(problem.y < stage.y, "the reason comes first in the inspector");
    await screenshot(page, "workbench-unreadable-1440");

    // Convert leaves them out, and says so; selected, one is sent all the same.
    assert.equal(await page.textContent("#convertScope"), "Converts 1 of 3 textures (2 unreadable)");
    await page.evaluate(() => window.__mock.queue("convert_textures", { value: { converted: [], failed: [], skipped: [], outputs: [], message: "" } }));
    await page.click("#convert");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "convert_textures"));
    const sent = await page.evaluate(() => window.__mock.calls.find((c) => c.cmd === "convert_textures").args.files.map((f) => f.path));
    assert.deepEqual(sent, [records[0].path]);
    await page.locator("#rows tr[data-id]").nth(2).locator(".rowCheck").check();
    assert.equal(await page.textContent("#convertScope"), "Converts the 1 texture selected");
    await page.click('.chip[data-filter="issue"]');
    assert.deepEqual(await rowNames(page), ["cut.png", "empty.jpg"]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("re-runs: up to date results are left out, a DDS beside its source is its result, folders kept", async () => {
    const records = [
      ...RESOURCE,
      record("hud/emblem.png", 256, 256, true),
      // The earlier result of the HUD's emblem, beside it: shown as the emblem's result, not a texture.
      record("hud/emblem.dds", 256, 256, true),
    ];
    const total = RESOURCE.length + 1;
    const fresh = [ROOT + "stream/car/body_d.dds", ROOT + "stream/car/wheel_d.dds"];
    const page = await loaded(records, undefined, { upToDate: fresh }, total);
    assert.equal(await page.textContent("#count"), `${total} textures`);
    await page.locator("#rows tr[data-id] .badge", { hasText: "Up to date" }).first().waitFor();
    assert.equal(await rowOf(page, "stream/car/body_d.dds").locator("td").nth(7).textContent(), "Up to date");
    assert.equal(await page.textContent("#convertScope"), `Converts ${total - 2} of ${total} textures (2 up to date)`);
    await rowOf(page, "hud/emblem.png").locator("td.dims").click();
    assert.equal(await page.isVisible("#previewTabs"), true, "the emblem's existing DDS is its result");
    assert.equal(await page.textContent("#resultPath"), `${ROOT}hud/emblem.dds`);
    await screenshot(page, "workbench-up-to-date-1440");

    // Into a chosen folder: the peds share names, so their folders are kept.
    await page.evaluate(() => window.__mock.queue("dialog|open", { value: "/home/me/out" }));
    await page.selectOption("#outputMode", "custom");
    await page.locator("#toast.show", { hasText: "Output folder selected." }).waitFor();
    assert.equal(await page.isVisible("#keepFolders"), true);
    assert.equal(await page.isChecked("#keepFolders"), true, "on: two textures share a name");
    await page.evaluate(() => window.__mock.queue("convert_textures", { value: { converted: [], failed: [], skipped: [], outputs: [], message: "" } }));
    await page.click("#convert");
    await page.waitForFunction(() => window.__mock.calls.some((c) => c.cmd === "convert_textures"));
    const { files, options } = await page.evaluate(() => window.__mock.calls.find((c) => c.cmd === "convert_textures").args);
    assert.equal(options.keepFolders, true);
    assert.deepEqual(files.map((f) => f.relativePath).filter((p) => p.includes("jbib")), [
      "stream/peds/mp_m/jbib_diff_000_a_uni.dds", "stream/peds/mp_f/jbib_diff_000_a_uni.dds",
    ]);
    assert.equal(files.length, total, "planned again for the chosen folder: nothing is up to date there yet");
    await page.uncheck("#keepFolders");
    await page.waitForFunction(() => {
      const last = window.__mock.calls.filter((c) => c.cmd === "plan_outputs").at(-1).args.options;
      return last.outputMode === "custom" && last.keepFolders === false;
    });
    const plans = await page.evaluate(() => window.__mock.calls.filter((c) => c.cmd === "plan_outputs").map((c) => c.args.options));
    assert.deepEqual(plans[0], { outputMode: "dds-folder", existingMode: "rename", customOutputDir: null, keepFolders: false });
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  test("a batch in one folder is not grouped", async () => {
    const page = await loaded(RESOURCE.filter((r) => r.relativePath.startsWith("stream/car/")));
    assert.equal(await page.isChecked("#groupByFolder"), false);
    assert.equal(await page.locator("#rows tr[data-group]").count(), 0);
    await page.check("#groupByFolder");
    assert.deepEqual(await headers(page), ["resource/stream/car"]);
    await page.close();
  });
});
