import { test } from "node:test";
import assert from "node:assert/strict";
import {
  applyProbe, compressionLabel, duplicateKey, entryFromFile, entryFromScan, entryState,
  extOf, formatSize, foldProbe, isPowerOfTwo, matchesFilter, newId, newRecords, parseCustomDimension,
  redetectType, resolvedAlpha, setType, shownFolder, textureInput, typeLabel,
} from "../../../ui/js/model.js";

const scanned = (over = {}) => ({
  path: "C:\\mods\\car\\body_diffuse.png",
  name: "body_diffuse.png",
  relativePath: "car\\body_diffuse.png",
  ext: "png",
  size: 2048,
  width: 1024,
  height: 512,
  hasAlpha: false,
  ...over,
});
const toUrl = (path) => `asset://localhost/${encodeURIComponent(path)}`;
const desktopEntry = (over) => entryFromScan(scanned(over), toUrl);

test("power of two", () => {
  for (const n of [1, 2, 4, 1024, 4096, 2 ** 31, 2 ** 32]) assert.equal(isPowerOfTwo(n), true, String(n));
  for (const n of [0, -2, 3, 1000, 4095, 1.5, NaN, null, 2 ** 32 - 1]) assert.equal(isPowerOfTwo(n), false, String(n));
});

test("size text", () => {
  const table = [
    [0, "0 B"], [1023, "1023 B"], [1024, "1.0 KiB"], [1536, "1.5 KiB"],
    [1024 ** 2, "1.0 MiB"], [5.25 * 1024 ** 3, "5.3 GiB"], [2 * 1024 ** 4, "2048.0 GiB"],
  ];
  for (const [bytes, text] of table) assert.equal(formatSize(bytes), text);
});

test("a texture's folder as the user dropped it", () => {
  const table = [
    // a folder dropped: its name and the folders below it
    ["/home/me/mods/car/stream/a.png", "stream/a.png", "car/stream"],
    ["/home/me/mods/car/a.png", "a.png", "car"],
    ["C:\\mods\\peds\\mp_f\\jbib.dds", "peds\\mp_f\\jbib.dds", "mods\\peds\\mp_f"],
    // a file dropped on its own: its folder's name
    ["/home/me/mods/car/stream/a.png", "a.png", "stream"],
    // the root folder, and a relative path the path does not end with
    ["/a.png", "a.png", "/"],
    ["/x/y/a.png", "elsewhere/a.png", "y"],
  ];
  for (const [path, relativePath, shown] of table) assert.equal(shownFolder(path, relativePath), shown, path);
  assert.equal(desktopEntry({}).folderLabel, "mods\\car");
  assert.equal(entryFromFile({ name: "a.png", size: 1, webkitRelativePath: "pack/inner/a.png" }, () => "blob:x").folderLabel, "pack/inner");
});

test("labels of the types", () => {
  assert.deepEqual(
    ["diffuse", "normal", "specular", "emissive", "unclassified"].map(typeLabel),
    ["Diffuse", "Normal", "Specular", "Emissive", "Unclassified"],
  );
});

test("extension of a browser file name", () => {
  assert.equal(extOf("Rock.PNG"), "png");
  assert.equal(extOf("a.b.Tga"), "tga");
  assert.equal(extOf("README"), "readme");
});

test("ids are unique, with a fallback where no UUID is offered", () => {
  assert.notEqual(newId(), newId());
  const fallback = newId({});
  assert.match(fallback, /^\d+0\.\d+$/);
});

test("a desktop entry takes the scanned facts", () => {
  const e = desktopEntry();
  assert.equal(e.url, toUrl(scanned().path));
  assert.deepEqual([e.w, e.h, e.alpha, e.p2, e.large], [1024, 512, false, true, false]);
  assert.deepEqual([e.type, e.confidence, e.review, e.status], ["diffuse", "high", false, "pending"]);
  assert.deepEqual(
    [e.resolution, e.customWidth, e.customHeight, e.compression, e.alphaMode],
    ["original", 1024, 1024, "auto", "auto"],
  );
  assert.equal(entryState(e), "ready");
});

test("tga and dds entries have no url; empty relative path falls back to the name", () => {
  const e = desktopEntry({ path: "C:\\a\\glass_s.dds", name: "glass_s.dds", ext: "dds", relativePath: "" });
  assert.equal(e.url, null);
  assert.equal(e.relativePath, "glass_s.dds");
  assert.equal(e.type, "specular");
});

test("unknown or zero dimensions", () => {
  for (const over of [{ width: null, height: null }, { width: 0, height: 0 }, { width: 512, height: 0 }]) {
    const e = desktopEntry({ ...over, hasAlpha: null });
    assert.equal(e.p2, null);
    assert.equal(e.large, false);
    assert.equal(e.alpha, null);
  }
});

test("review flag and state by size and type", () => {
  const table = [
    [{ width: 4096, height: 4096 }, true, true, "review"],
    [{ width: 4095, height: 4095 }, false, false, "review"],
    [{ width: 1, height: 1 }, true, false, "ready"],
    [{ width: 1000, height: 1000 }, false, false, "review"],
    [{ width: 8192, height: 2048 }, true, true, "review"],
  ];
  for (const [over, p2, large, state] of table) {
    const e = desktopEntry(over);
    assert.deepEqual([e.p2, e.large, entryState(e)], [p2, large, state], JSON.stringify(over));
  }
  const unnamed = desktopEntry({ name: "logo.png" });
  assert.equal(entryState(unnamed), "review");
  setType(unnamed, "diffuse");
  assert.equal(entryState(unnamed), "ready");
  assert.equal(unnamed.confidence, "none", "a manual type keeps the detected confidence");
});

test("state order: converted, then failed, then review", () => {
  const e = desktopEntry({ width: 1000, height: 1000 });
  e.status = "failed";
  assert.equal(entryState(e), "issue");
  e.status = "converted";
  assert.equal(entryState(e), "converted");
});

test("a probe replaces header facts and can mark a normal map", () => {
  const e = desktopEntry({ name: "wall.png", hasAlpha: true, width: null, height: null });
  foldProbe(e, { width: 256, height: 256, alpha: false, normal: true });
  assert.deepEqual([e.w, e.h, e.p2, e.alpha, e.normalHint], [256, 256, true, false, true]);
  assert.deepEqual([e.type, e.confidence, e.review], ["normal", "medium", false]);
  assert.equal(compressionLabel(e), "DXT1 / BC1 automatically");
  assert.equal(matchesFilter(e, "no-alpha"), true);
});

test("a probe does not change a type found by name, nor facts it does not know", () => {
  const e = desktopEntry({ name: "body_col.png" });
  foldProbe(e, { width: null, height: null, alpha: null, normal: true });
  assert.deepEqual([e.type, e.confidence, e.w, e.h, e.alpha], ["diffuse", "high", 1024, 512, false]);
  foldProbe(e, { width: null, height: null, alpha: null, normal: false });
  assert.equal(e.normalHint, false);
});

test("applyProbe skips entries without a url", async () => {
  const e = desktopEntry({ ext: "tga", name: "x.tga" });
  let called = false;
  await applyProbe(e, async () => { called = true; return {}; });
  assert.equal(called, false);
  const p = desktopEntry({ name: "x.png" });
  await applyProbe(p, async (url) => ({ width: 64, height: 32, alpha: true, normal: false, url }));
  assert.deepEqual([p.w, p.h, p.alpha], [64, 32, true]);
});

test("re-detection uses the name first, then the probe's hint", () => {
  const e = desktopEntry({ name: "wall.png" });
  e.normalHint = true;
  setType(e, "specular");
  redetectType(e);
  assert.deepEqual([e.type, e.confidence], ["normal", "medium"]);
  const named = desktopEntry({ name: "wall_d.png" });
  named.normalHint = true;
  setType(named, "emissive");
  redetectType(named);
  assert.deepEqual([named.type, named.confidence], ["diffuse", "high"]);
});

test("resolved alpha and compression labels", () => {
  const table = [
    // alpha, alphaMode, compression, resolved, label
    [null, "auto", "auto", null, "DXT5 / BC3 safe default"],
    [true, "auto", "auto", true, "DXT5 / BC3 automatically"],
    [false, "auto", "auto", false, "DXT1 / BC1 automatically"],
    [null, "yes", "auto", true, "DXT5 / BC3 automatically"],
    [true, "no", "auto", false, "DXT1 / BC1 automatically"],
    [true, "auto", "bc1", true, "DXT1 / BC1 (manual)"],
    [false, "auto", "bc3", false, "DXT5 / BC3 (manual)"],
  ];
  for (const [alpha, alphaMode, compression, resolved, label] of table) {
    const e = { ...desktopEntry(), alpha, alphaMode, compression };
    assert.equal(resolvedAlpha(e), resolved);
    assert.equal(compressionLabel(e), label);
  }
});

test("filters", () => {
  const ready = desktopEntry({ name: "a_n.png" });
  const review = desktopEntry({ name: "logo.png", hasAlpha: null });
  const failed = desktopEntry({ name: "b_s.png", hasAlpha: true });
  failed.status = "failed";
  const converted = desktopEntry({ name: "c_glow.png", width: 4096, height: 4096 });
  converted.status = "converted";
  const all = [ready, review, failed, converted];
  const listed = (filter) => all.filter((e) => matchesFilter(e, filter)).map((e) => e.name);
  assert.deepEqual(listed("all"), ["a_n.png", "logo.png", "b_s.png", "c_glow.png"]);
  assert.deepEqual(listed("ready"), ["a_n.png"]);
  assert.deepEqual(listed("review"), ["logo.png"]);
  assert.deepEqual(listed("issue"), ["b_s.png"]);
  assert.deepEqual(listed("alpha"), ["b_s.png"]);
  assert.deepEqual(listed("no-alpha"), ["a_n.png", "c_glow.png"]);
  assert.deepEqual(listed("normal"), ["a_n.png"]);
  assert.deepEqual(listed("specular"), ["b_s.png"]);
  assert.deepEqual(listed("emissive"), ["c_glow.png"]);
  assert.deepEqual(listed("diffuse"), []);
  assert.deepEqual(listed("converted"), ["c_glow.png"]);
  assert.deepEqual(listed("failed"), ["b_s.png"]);
  assert.deepEqual(listed("nonsense"), []);
});

test("duplicates are matched by path and size", () => {
  const held = [desktopEntry()];
  const records = [scanned(), scanned({ size: 4096 }), scanned({ path: "C:\\other.png" })];
  assert.deepEqual(newRecords(held, records).map((r) => `${r.path}|${r.size}`), [
    "C:\\mods\\car\\body_diffuse.png|4096",
    "C:\\other.png|2048",
  ]);
  assert.deepEqual(newRecords([], [scanned(), scanned()]).length, 2, "one answer is not compared with itself");
  const browser = entryFromFile({ name: "x.png", size: 5, webkitRelativePath: "pack/x.png" }, () => "blob:x");
  assert.equal(duplicateKey(browser), "pack/x.png|5");
});

test("a browser entry", () => {
  const png = entryFromFile({ name: "Rock_N.PNG", size: 10, webkitRelativePath: "" }, () => "blob:1");
  assert.deepEqual([png.path, png.ext, png.url, png.relativePath, png.type], [null, "png", "blob:1", "Rock_N.PNG", "normal"]);
  const tga = entryFromFile({ name: "a.tga", size: 10 }, () => "blob:never");
  assert.equal(tga.url, null);
  assert.equal(tga.p2, null);
});

test("texture input", () => {
  const a = desktopEntry({ path: "C:\\a.png" });
  a.alphaMode = "yes";
  assert.deepEqual(textureInput(a), {
    path: "C:\\a.png", type: "diffuse", hasAlpha: true, resolution: "original",
    customWidth: 1024, customHeight: 1024, compression: "auto", mips: "auto",
  });
});

test("custom dimensions as committed", () => {
  const table = [["2", 4], ["", 1024], ["0", 1024], ["abc", 1024], ["-5", 4], ["512.5", 512.5], ["20000", 20000], ["4", 4]];
  for (const [text, value] of table) assert.equal(parseCustomDimension(text), value, text);
});
