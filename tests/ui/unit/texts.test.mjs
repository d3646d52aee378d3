import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan } from "../../../ui/js/model.js";
import {
  blankPreviewText, checksFor, countText, dimensionsText, escapeHtml, fivemBadge, hiddenSelectionText, outputText,
  overBudgetText, ownSettingsText, rowTitle,
  statusBadge, summaryLineText, typeFactText, updatedText,
} from "../../../ui/js/texts.js";

const entry = (over = {}) =>
  entryFromScan({ path: "C:\\t.png", name: "t_d.png", relativePath: "t_d.png", ext: "png", size: 1,
    width: 1024, height: 512, hasAlpha: null, ...over }, () => "u");

test("markup characters are escaped", () => {
  assert.equal(escapeHtml(`<b a="1">'&'</b>`), "&lt;b a=&quot;1&quot;&gt;&#39;&amp;&#39;&lt;/b&gt;");
});

test("counts and updates", () => {
  assert.equal(countText(0), "0 textures");
  assert.equal(countText(1), "1 texture");
  assert.equal(countText(12), "12 textures");
  assert.equal(updatedText(1), "Updated 1 selected texture.");
  assert.equal(updatedText(3), "Updated 3 selected textures.");
});

test("badges", () => {
  const table = [
    [{ width: 1000, height: 1000 }, "! Resize", "warn", "Review"],
    [{ width: 4096, height: 4096 }, "! 4K", "warn", "Review"],
    [{ width: 512, height: 512 }, "✓ Ready", "good", "Ready"],
    [{ width: null, height: null }, "? Check", "blue", "Ready"],
  ];
  for (const [over, text, tone, status] of table) {
    const e = entry(over);
    assert.deepEqual(fivemBadge(e), { text, tone });
    assert.equal(statusBadge(e).text, status);
  }
  const failed = entry({ name: "logo.png" });
  failed.status = "failed";
  assert.deepEqual(statusBadge(failed), { text: "Issue", tone: "bad" });
});

test("dimensions and type facts", () => {
  assert.equal(dimensionsText(entry(), "×"), "1024×512");
  assert.equal(dimensionsText(entry(), " × "), "1024 × 512");
  assert.equal(dimensionsText(entry({ width: null, height: null }), "×"), "Unknown");
  const e = entry({ name: "x.png" });
  e.type = "normal";
  e.confidence = "medium";
  assert.equal(typeFactText(e), "Normal ?");
});

test("checks list", () => {
  assert.deepEqual(checksFor(entry({ width: null, height: null })), [
    { text: "• Dimensions unavailable", tone: "plain" },
    { text: "✓ Resolution looks good", tone: "good" },
    { text: "✓ Diffuse type assigned", tone: "good" },
    { text: "✓ DXT5 / BC3 safe default", tone: "good" },
    { text: "✓ Mipmaps generated automatically", tone: "good" },
  ]);
  const big = checksFor(entry({ name: "x.png", width: 4096, height: 4096 }));
  assert.deepEqual(big.slice(0, 3).map((c) => c.text), [
    "✓ Power-of-two dimensions", "! 4K texture — higher memory use", "! Texture type needs review",
  ]);
  assert.equal(checksFor(entry({ width: 1000, height: 1000 }))[0].text, "! Not power-of-two — resize available");
});

test("checks of a failed texture lead with its reason and do not call its resolution good", () => {
  const failed = entry({ width: 512, height: 512 });
  failed.status = "failed";
  failed.failure = "The engine could not read this file: not a PNG, JPEG, TGA, BMP or DDS image";
  const lines = checksFor(failed).map((c) => c.text);
  assert.deepEqual(lines.slice(0, 3), [
    "✕ Conversion failed: The engine could not read this file: not a PNG, JPEG, TGA, BMP or DDS image",
    "✓ Power-of-two dimensions",
    "• Resolution not confirmed",
  ]);
  failed.failure = null;
  assert.equal(checksFor(failed)[0].text, "✕ Conversion failed");
  assert.equal(rowTitle(failed), "Conversion failed");
  failed.status = "converted";
  failed.output = { path: "C:\\out\\a.dds" };
  assert.equal(rowTitle(failed), "Output: C:\\out\\a.dds");
  assert.equal(rowTitle(entry({})), null);
  // A folder over the limit adds a warning line.
  const over = checksFor(entry({}), { graphicsBytes: 24 * 1024 * 1024, over: true }).at(-1);
  assert.deepEqual(over, { text: "! Folder over 16 MiB — 24.0 MB of graphics in FiveM", tone: "warn" });
});

test("summary, output and preview texts", () => {
  assert.equal(summaryLineText({ loadDone: 1, loadTotal: 3 }), "Checking previews 1/3… You can already use the batch.");
  assert.equal(summaryLineText({ loadDone: 3, loadTotal: 3 }), "Ready to review and convert.");
  assert.equal(summaryLineText({ loadDone: 0, loadTotal: 0 }), "Ready to review and convert.");
  assert.equal(outputText("dds-folder", "D:\\x"), "DDS Output folder beside source · Keep original names");
  assert.equal(outputText("same", null), "Same folder as each source texture · Keep original names");
  assert.equal(outputText("custom", null), "Choose an output folder");
  assert.equal(outputText("custom", "D:\\out"), "Chosen folder: D:\\out");
  assert.equal(outputText("same", null, 1), "Same folder as each source texture · Keep original names · Converts the 1 selected texture");
  assert.equal(outputText("dds-folder", null, 12), "DDS Output folder beside source · Keep original names · Converts the 12 selected textures");
  assert.equal(hiddenSelectionText(0), "");
  assert.equal(hiddenSelectionText(3), " · 3 hidden by the filter");
  assert.deepEqual([overBudgetText(1), overBudgetText(2)], ["1 folder over 16 MiB", "2 folders over 16 MiB"]);
  assert.equal(blankPreviewText(true, false), "Loading preview…");
  assert.equal(blankPreviewText(false, true), "Preview unavailable for this texture.");
  assert.equal(blankPreviewText(false, false), "Loading preview…");
});

test("a row's own size reads as the user chose it", () => {
  const own = [["resolution"]];
  const cases = [
    [{ resolution: "1024" }, "Own settings: size 1024"],
    [{ resolution: "max1024" }, "Own settings: size up to 1024"],
    [{ resolution: "custom", customWidth: 300, customHeight: 200 }, "Own settings: size 300×200"],
  ];
  for (const [settings, text] of cases) assert.equal(ownSettingsText({ ...entry(), ...settings }, own), text);
});
