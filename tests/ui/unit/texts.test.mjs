import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan, entryState, noteUnreadable } from "../../../ui/js/model.js";
import {
  blankPreviewText, checksFor, convertScopeText, countText, dimensionsText, escapeHtml, fivemBadge, folderMarkup,
  hiddenSelectionText, middleMarkup, noMatchText, outputText, problemOf,
  overBudgetText, ownSettingsText, rowTitle,
  statusBadge, summaryLineText, targetText, typeFactText, updatedText,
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
  // A header that looks fine says nothing of a file whose pixels cannot be read.
  const cut = entry({ width: 512, height: 512 });
  cut.unreadable = "Its pixels cannot be decoded.";
  assert.deepEqual(fivemBadge(cut), { text: "✗ Unreadable", tone: "bad" });
  assert.equal(statusBadge(cut).text, "Unreadable");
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

test("a failed or unreadable texture says why, with the paths shortened to what was dropped", () => {
  const failed = entryFromScan({ path: "/home/me/mods/car/stream/body.png", name: "body.png", relativePath: "stream/body.png",
    ext: "png", size: 9, width: 512, height: 512, hasAlpha: false }, () => "u");
  failed.status = "failed";
  failed.failure = "Another texture of this batch already wrote /home/me/mods/car/stream/DDS Output/body.dds";
  assert.deepEqual(problemOf(failed), {
    title: "Conversion failed", text: "Another texture of this batch already wrote car/stream/DDS Output/body.dds",
  });
  assert.equal(rowTitle(failed), `Conversion failed: ${failed.failure}`);
  assert.deepEqual(checksFor(failed).map((c) => c.text).slice(0, 2), ["✓ Power-of-two dimensions", "• Resolution not confirmed"]);
  failed.failure = null;
  assert.deepEqual(problemOf(failed), { title: "Conversion failed", text: "No reason was given." });
  assert.equal(rowTitle(failed), "Conversion failed");
  assert.deepEqual(statusBadge(failed), { text: "Issue", tone: "bad" });

  // Unreadable before any conversion: the engine's words without the file's own path.
  const truncated = entryFromScan({ path: "/home/me/mods/car/stream/glass.png", name: "glass.png", relativePath: "stream/glass.png",
    ext: "png", size: 9, width: 64, height: 64, hasAlpha: false }, () => "u");
  noteUnreadable(truncated, "Texture file was not found.");
  assert.equal(problemOf(truncated), null, "a file gone says nothing of its pixels");
  noteUnreadable(truncated, "The engine could not read this file: /home/me/mods/car/stream/glass.png: bad PNG: end of stream");
  assert.deepEqual(problemOf(truncated), { title: "Unreadable", text: "bad PNG: end of stream" });
  assert.deepEqual(statusBadge(truncated), { text: "Unreadable", tone: "bad" });
  assert.equal(entryState(truncated), "issue");
  const empty = entryFromScan({ path: "/m/a.jpg", name: "a.jpg", relativePath: "a.jpg", ext: "jpg", size: 0 }, () => "u");
  assert.deepEqual(problemOf(empty), { title: "Unreadable", text: "The file is empty." });
  // A conversion that worked after all clears it.
  truncated.status = "converted";
  assert.equal(problemOf(truncated), null);

  failed.status = "converted";
  failed.output = { path: "C:\\out\\a.dds" };
  assert.equal(rowTitle(failed), "Output: C:\\out\\a.dds");
  assert.equal(rowTitle(entry({})), null);
  // A folder over the limit adds a warning line.
  const over = checksFor(entry({}), { graphicsBytes: 24 * 1024 * 1024, over: true }).at(-1);
  assert.deepEqual(over, { text: "! Folder over 16 MiB — 24.0 MiB of graphics in FiveM", tone: "warn" });
});

test("a target size is shown where it differs from the source's", () => {
  const e = entry({ width: 2048, height: 2048 });
  assert.deepEqual(targetText(e, { width: 1024, height: 1024 }, "×"), { from: "2048×2048", to: "1024×1024" });
  assert.deepEqual(targetText(e, { width: 1024, height: 512 }, " × "), { from: "2048 × 2048", to: "1024 × 512" });
  assert.equal(targetText(e, { width: 2048, height: 2048 }, "×"), null);
  assert.equal(targetText(e, null, "×"), null);
  assert.equal(targetText(entry({ width: null, height: null }), { width: 512, height: 512 }, "×"), null);
});

test("what Convert takes, said beside its button", () => {
  const table = [
    [{ total: 171, selected: 0, shown: 171, hidden: 0 }, "Converts all 171 textures"],
    [{ total: 171, selected: 0, shown: 12, hidden: 0 }, "Converts all 171 textures (12 shown)"],
    [{ total: 1, selected: 0, shown: 1, hidden: 0 }, "Converts 1 texture"],
    [{ total: 171, selected: 1, shown: 12, hidden: 0 }, "Converts the 1 texture selected"],
    [{ total: 171, selected: 5, shown: 3, hidden: 2 }, "Converts the 5 textures selected (2 not shown)"],
    [{ total: 171, selected: 0, shown: 171, hidden: 0, taken: 169, unreadable: 2 }, "Converts 169 of 171 textures (2 unreadable)"],
    [{ total: 171, selected: 0, shown: 12, hidden: 0, taken: 60, unreadable: 2, upToDate: 109 },
      "Converts 60 of 171 textures (2 unreadable · 109 up to date · 12 shown)"],
    [{ total: 171, selected: 0, shown: 171, hidden: 0, taken: 0, upToDate: 171 }, "Nothing to convert (171 up to date)"],
  ];
  for (const [scope, text] of table) assert.equal(convertScopeText(scope), text, JSON.stringify(scope));
});

test("an empty table says what hides the textures", () => {
  assert.equal(noMatchText("", "normal"), "No textures match this filter.");
  assert.equal(noMatchText("  ", "issue"), "No textures match this filter.");
  assert.equal(noMatchText("jbib ", "all"), "No textures match “jbib”.");
  assert.equal(noMatchText("jbib", "alpha"), "No textures match “jbib” under this filter.");
});

test("long texts cut in the middle keep their end whole", () => {
  const parts = (markup) => [...markup.matchAll(/<span class="mid(Head|Tail)">([^<]*)<\/span>/g)].map((m) => [m[1], m[2]]);
  // A short name is one part; a long one keeps its extension and the characters before it.
  assert.deepEqual(parts(middleMarkup("rock_n.png")), [["Head", "rock_n.png"]]);
  const long = `${"x".repeat(170)}_jbib_diff_000_a_uni.png`;
  const [[, head], [, tail]] = parts(middleMarkup(long));
  assert.equal(head + tail, long);
  assert.equal(tail, "000_a_uni.png");
  // Markup in a name stays text; the outer element takes its class and title.
  assert.match(middleMarkup(`a<b>&"q'.png`, { tag: "div", extraClass: "texName", title: "p\\a" }),
    /^<div class="mid texName" title="p\\a"><span class="midHead">a&lt;b&gt;&amp;&quot;q&#39;.png<\/span><\/div>$/);
  // A folder keeps its last folder whole.
  assert.deepEqual(parts(folderMarkup("car\\stream\\mp_f_freemode_01")), [["Head", "car\\stream"], ["Tail", "\\mp_f_freemode_01"]]);
  assert.deepEqual(parts(folderMarkup("stream")), [["Head", "stream"]]);
});

test("summary, output and preview texts", () => {
  assert.equal(summaryLineText({ loadDone: 1, loadTotal: 3 }), "Checking previews 1/3… You can already use the batch.");
  assert.equal(summaryLineText({ loadDone: 3, loadTotal: 3 }), "Ready to review and convert.");
  assert.equal(summaryLineText({ loadDone: 0, loadTotal: 0 }), "Ready to review and convert.");
  assert.equal(outputText("dds-folder", "D:\\x"), "DDS Output folder beside source · Keep original names");
  assert.equal(outputText("same", null), "Same folder as each source texture · Keep original names");
  assert.equal(outputText("custom", null), "Choose an output folder");
  assert.equal(outputText("custom", "D:\\out"), "Chosen folder: D:\\out");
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
