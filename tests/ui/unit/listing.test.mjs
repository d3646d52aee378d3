import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan, matchesSearch, ownSettings, searchWords, foldPixels, foldProbe, wantsPixelCheck } from "../../../ui/js/model.js";
import { nameRanks, nextSort, visibleEntries } from "../../../ui/js/listing.js";
import { batchBudget, fitPlan, settingsForSize } from "../../../ui/js/costs.js";
import { DICTIONARY_LIMIT, targetSize } from "../../../ui/js/budget.js";
import { createState, addEntries, removeEntries } from "../../../ui/js/state.js";

const scanned = (name, over = {}) =>
  entryFromScan({
    path: `C:\\mods\\${over.folder ?? "car"}\\${name}`, name, relativePath: `${over.folder ?? "car"}\\${name}`, ext: name.split(".").pop(),
    size: 10, width: 512, height: 512, hasAlpha: false, ...over,
  }, () => null);

function listed(entries, view) {
  const state = { ...createState(), ...view };
  addEntries(state, entries);
  const budget = batchBudget(state.files);
  return visibleEntries(state, { ...budget, ranks: nameRanks(state.files) }).map((e) => e.name);
}

test("names sort as people read them; ties keep batch order; a third click returns to batch order", () => {
  const entries = ["tex10_d.png", "Tex2_d.png", "tex1_d.png", "alpha_d.png"].map((n) => scanned(n));
  assert.deepEqual(listed(entries, { sort: { key: "name", descending: false } }), ["alpha_d.png", "tex1_d.png", "Tex2_d.png", "tex10_d.png"]);
  assert.deepEqual(listed(entries, { sort: { key: "name", descending: true } }), ["tex10_d.png", "Tex2_d.png", "tex1_d.png", "alpha_d.png"]);
  let sort = { key: null, descending: false };
  const clicks = ["name", "name", "name", "size", "name"].map((key) => (sort = nextSort(sort, key)));
  assert.deepEqual(clicks, [
    { key: "name", descending: false }, { key: "name", descending: true }, { key: null, descending: false },
    { key: "size", descending: false }, { key: "name", descending: false },
  ]);
});

test("every column sorts, unknown values last in both directions", () => {
  const a = scanned("a_n.png", { width: 2048, height: 2048 });
  const b = scanned("b.png", { width: null, height: null, hasAlpha: null });
  const c = scanned("c_d.png", { width: 100, height: 100, hasAlpha: true });
  c.status = "failed";
  const d = scanned("d_s.png", { width: 4096, height: 4096 });
  d.status = "converted";
  const all = [a, b, c, d];
  const table = [
    ["size", false, ["c_d.png", "a_n.png", "d_s.png", "b.png"]],
    ["size", true, ["d_s.png", "a_n.png", "c_d.png", "b.png"]],
    ["type", false, ["c_d.png", "a_n.png", "d_s.png", "b.png"]],
    ["alpha", false, ["a_n.png", "d_s.png", "c_d.png", "b.png"]],
    ["alpha", true, ["c_d.png", "a_n.png", "d_s.png", "b.png"]],
    ["check", false, ["c_d.png", "d_s.png", "b.png", "a_n.png"]],
    ["status", false, ["c_d.png", "b.png", "a_n.png", "d_s.png"]],
    ["output", true, ["d_s.png", "a_n.png", "c_d.png", "b.png"]],
  ];
  for (const [key, descending, expected] of table) {
    assert.deepEqual(listed(all, { sort: { key, descending } }), expected, `${key} ${descending ? "down" : "up"}`);
  }
});

test("search words must all be in the name or the folders, in any letter case; with the filter", () => {
  const entries = [
    scanned("hull_d.png", { folder: "boats\\yacht" }),
    scanned("hull_n.png", { folder: "boats\\yacht" }),
    scanned("hull_d.png", { folder: "cars\\van" }),
  ];
  assert.deepEqual(searchWords("  Yacht  HULL "), ["yacht", "hull"]);
  assert.equal(matchesSearch(entries[0], searchWords("YACHT hull")), true);
  assert.equal(matchesSearch(entries[2], searchWords("YACHT hull")), false);
  assert.equal(matchesSearch(entries[2], []), true);
  assert.deepEqual(listed(entries, { search: "hull", filter: "normal" }), ["hull_n.png"]);
  assert.deepEqual(listed(entries, { search: "boats" }), ["hull_d.png", "hull_n.png"]);
});

test("own settings are those that differ from the defaults; the type is not one", () => {
  const e = scanned("x_d.png");
  e.type = "normal";
  assert.deepEqual(ownSettings(e), []);
  e.resolution = "custom";
  e.compression = "bc3";
  e.alphaMode = "no";
  assert.deepEqual(ownSettings(e), [["resolution", "custom"], ["compression", "bc3"], ["alphaMode", "no"]]);
});

test("the file's own pixels decide transparency, whichever check ends first", () => {
  const early = scanned("a.png", { hasAlpha: true });
  assert.equal(wantsPixelCheck(early), true);
  foldPixels(early, { hasAlpha: false });
  foldProbe(early, { width: 512, height: 512, alpha: true, normal: false });
  assert.equal(early.alpha, false);
  const late = scanned("b.png", { hasAlpha: null });
  foldProbe(late, { width: 512, height: 512, alpha: false, normal: false });
  foldPixels(late, { hasAlpha: true });
  assert.equal(late.alpha, true);
  foldPixels(late, { hasAlpha: null });
  assert.equal(late.alpha, true, "an unreadable file changes nothing");
  assert.equal(wantsPixelCheck(scanned("c.png", { hasAlpha: false })), false, "the header said none");
  assert.equal(wantsPixelCheck({ ...scanned("d.png", { hasAlpha: true }), path: null }), false, "no file to ask");
});

test("folders are budgeted apart; a folder over the limit is flagged", () => {
  const big = [1, 2, 3, 4].map((i) => scanned(`big${i}.dds`, { folder: "big", width: 4096, height: 4096, hasAlpha: true }));
  const small = [scanned("s.png", { folder: "small" }), scanned("u.png", { folder: "small", width: null, height: null })];
  const budget = batchBudget([...big, ...small]);
  assert.deepEqual([...budget.overFolders], ["C:\\mods\\big"]);
  const smallFolder = budget.folders.get("C:\\mods\\small");
  assert.deepEqual([smallFolder.textures, smallFolder.over], [2, false]);
  assert.equal(budget.costs.get(small[1].id), null, "an unknown size costs nothing known");
  assert.equal(budget.bytes, [...budget.folders.values()].reduce((sum, f) => sum + f.bytes, 0));
  assert.ok(budget.folders.get("C:\\mods\\big").graphicsBytes > DICTIONARY_LIMIT);
});

test("Fit under the limit: preset squares where they fit, the source halved where an Up to choice says it, custom otherwise, never larger", () => {
  const wide = { w: 4096, h: 2048 };
  assert.deepEqual(settingsForSize({ width: 1024, height: 512 }, wide), { resolution: "max1024" });
  assert.deepEqual(settingsForSize({ width: 256, height: 128 }, wide), { resolution: "custom", customWidth: 256, customHeight: 128 });
  assert.deepEqual(settingsForSize({ width: 1024, height: 1024 }, wide), { resolution: "1024" });
  assert.deepEqual(settingsForSize({ width: 1024, height: 1024 }, { w: 2048, h: 2048 }), { resolution: "1024" });
  assert.deepEqual(settingsForSize({ width: 500, height: 300 }, { w: 1000, h: 600 }), { resolution: "max512" });
  assert.deepEqual(settingsForSize({ width: 1024, height: 1024 }), { resolution: "1024" });
  assert.deepEqual(settingsForSize({ width: 1024, height: 512 }), { resolution: "custom", customWidth: 1024, customHeight: 512 });
  assert.deepEqual(settingsForSize({ width: 256, height: 256 }), { resolution: "custom", customWidth: 256, customHeight: 256 });
  const folder = [
    ...[1, 2, 3, 4].map((i) => scanned(`sq${i}.dds`, { folder: "f", width: 4096, height: 4096, hasAlpha: true })),
    scanned("wide.dds", { folder: "f", width: 4096, height: 2048, hasAlpha: true }),
    scanned("tiny.dds", { folder: "f", width: 64, height: 64, hasAlpha: true }),
  ];
  const plan = fitPlan(folder);
  assert.equal(plan.fits, true);
  assert.ok(plan.changes.length > 0);
  for (const { entry, settings } of plan.changes) {
    const { width: w, height: h } = targetSize(entry.w, entry.h, settings);
    assert.ok(w <= entry.w && h <= entry.h, `${entry.name} is not enlarged`);
    assert.ok(w * h < entry.w * entry.h, `${entry.name} shrinks`);
  }
  assert.ok(!plan.changes.some((c) => c.entry.name === "tiny.dds"));
  assert.equal(plan.changes.find((c) => c.entry.name === "wide.dds").settings.resolution.startsWith("max"), true,
    "the wide texture is halved with its aspect ratio");
  for (const { entry, settings } of plan.changes) Object.assign(entry, settings);
  assert.equal(batchBudget(folder).overFolders.size, 0, "the folder fits after the plan");
});

test("removing the active entry makes the first remaining one active; adding keeps an active one", () => {
  const state = createState();
  const [a, b, c] = ["a.png", "b.png", "c.png"].map((n) => scanned(n));
  addEntries(state, [a, b]);
  assert.equal(state.active, a.id);
  addEntries(state, [c]);
  assert.equal(state.active, a.id);
  state.selected.add(a.id);
  const version = state.filesVersion;
  removeEntries(state, (e) => e === a);
  assert.deepEqual([state.active, state.selected.size, state.filesVersion > version], [b.id, 0, true]);
  removeEntries(state, () => true);
  assert.equal(state.active, null);
});
