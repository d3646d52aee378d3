import { test } from "node:test";
import assert from "node:assert/strict";
import {
  addDictionaries, dictionaryFromRecord, findTexture, fitResultText, graphicsText, memoryText,
  newDictionaryPaths, packPlanText, packedText, relativeName, stemOf, textureChecks, textureId,
} from "../../../ui/js/dictionaries.js";
import { batchBudget } from "../../../ui/js/costs.js";
import { graphicsBytes, textureBytes } from "../../../ui/js/budget.js";
import { entryFromScan } from "../../../ui/js/model.js";

const MiB = 1024 * 1024;

// As read_dictionaries answers them.
const car = {
  path: "/m/stream/car.ytd",
  graphicsBytes: 17 * MiB,
  systemBytes: 16384,
  overBudget: true,
  textures: [
    { name: "Leather_2", width: 512, height: 512, format: "A8R8G8B8", levels: 8, bytes: 1398100 },
    { name: "21", width: 640, height: 480, format: "DXT5", levels: 1, bytes: 307200 },
  ],
  size: 3448639,
  error: null,
};
const broken = {
  path: "/m/stream/cut.ytd", graphicsBytes: null, systemBytes: null, overBudget: null, textures: null, size: 4000,
  error: "/m/stream/cut.ytd: the file is cut short",
};

test("a dictionary is made from its record, a broken one keeps its error", () => {
  const dictionary = dictionaryFromRecord(car, { relativePath: "stream/car.ytd" });
  assert.equal(dictionary.name, "car.ytd");
  assert.equal(dictionary.relativePath, "stream/car.ytd");
  assert.equal(dictionary.over, true);
  assert.deepEqual(dictionary.textures.map((t) => [t.name, t.format, t.levels]), [["Leather_2", "A8R8G8B8", 8], ["21", "DXT5", 1]]);
  assert.equal(dictionary.collapsed, false);
  assert.equal(findTexture([dictionary], textureId(car.path, "21")).texture.width, 640);
  assert.equal(findTexture([dictionary], textureId(car.path, "22")), null);

  const bad = dictionaryFromRecord(broken);
  assert.deepEqual(bad.textures, []);
  assert.equal(bad.error, broken.error);
  assert.equal(graphicsText(bad), "—");

  const many = dictionaryFromRecord({ ...car, textures: Array.from({ length: 17 }, (_, i) => ({ ...car.textures[1], name: `t${i}` })) });
  assert.equal(many.collapsed, true);
});

test("a fitted file is named as its dictionary is, beside it", () => {
  const dictionary = dictionaryFromRecord(car, { relativePath: "res/stream/car.ytd" });
  assert.equal(relativeName(dictionary, "/m/stream/Fitted/car.ytd"), "res/stream/Fitted/car.ytd");
  assert.equal(relativeName(dictionary, "/elsewhere/car.ytd"), "/elsewhere/car.ytd");
});

test("texture ids stay apart whatever the path and name hold", () => {
  const ids = new Set([
    textureId("/a/b.ytd", "c:d"), textureId("/a/b.ytd:c", "d"), textureId("/a/b.ytd", "c\u0000d"), textureId("/a/b.ytd", "c d"),
  ]);
  assert.equal(ids.size, 4);
  for (const id of ids) assert.doesNotMatch(id, /[\u0000"'<>&\s]/);
});

test("dictionaries are taken once by path and size; a read again replaces its record", () => {
  const list = [];
  assert.equal(addDictionaries(list, [dictionaryFromRecord(car)]), 1);
  assert.deepEqual(newDictionaryPaths(list, [{ path: car.path, size: car.size }, { path: broken.path, size: 4000 }]), [broken.path]);
  assert.deepEqual(newDictionaryPaths(list, [{ path: car.path, size: 99 }]), [car.path]);
  list[0].collapsed = true;
  list[0].fit.output = "in-place";
  const fitted = dictionaryFromRecord({ ...car, graphicsBytes: 15.5 * MiB, overBudget: false });
  assert.equal(addDictionaries(list, [fitted]), 0);
  assert.equal(list.length, 1);
  assert.equal(list[0].graphicsBytes, 15.5 * MiB);
  assert.equal(list[0].collapsed, true);
  assert.equal(list[0].fit.output, "in-place");
});

test("sizes against the 16 MiB limit, in its units", () => {
  const cases = [
    [512, "512 B"], [16384, "16.0 KiB"], [786432, "768.0 KiB"], [16 * MiB, "16.0 MiB"], [17825792, "17.0 MiB"],
  ];
  for (const [bytes, text] of cases) assert.equal(memoryText(bytes), text, String(bytes));
  assert.equal(graphicsText(dictionaryFromRecord(car)), "17.0 MiB, over 16 MiB");
  assert.equal(graphicsText(dictionaryFromRecord({ ...car, graphicsBytes: 16 * MiB, overBudget: false })), "16.0 MiB of 16 MiB");
});

test("a fit's toast says what it did and where it wrote", () => {
  assert.equal(
    fitResultText({ leftAlone: false, message: "17.00 MiB → 15.50 MiB · 1 texture shrunk", output: "/m/stream/Fitted/car.ytd", keptOriginal: null }),
    "Fitted: 17.00 MiB → 15.50 MiB · 1 texture shrunk · Saved as /m/stream/Fitted/car.ytd",
  );
  assert.equal(
    fitResultText({ leftAlone: false, message: "m", output: "/m/car.ytd", keptOriginal: "/m/car.ytd.orig" }),
    "Fitted: m · Saved as /m/car.ytd (the original kept as car.ytd.orig)",
  );
  assert.equal(fitResultText({ leftAlone: true, message: "3.14 MiB, within 16.00 MiB: left alone" }), "3.14 MiB, within 16.00 MiB: left alone.");
});

test("the inspector's checks of a dictionary's texture", () => {
  const dictionary = dictionaryFromRecord(car);
  const [square, odd] = dictionary.textures;
  assert.deepEqual(textureChecks(square, dictionary).map((c) => c.tone), ["good", "good", "warn", "plain"]);
  assert.equal(textureChecks(odd, dictionary)[0].text, "! Not power-of-two");
  assert.equal(textureChecks(square, dictionary)[1].text, "✓ A8R8G8B8 · 8 levels");
});

test("One .ytd per folder: the plan names each folder's dictionary with the budget pack writes", () => {
  const scanned = (path, width, height, hasAlpha) => entryFromScan(
    { path, name: path.split("/").pop(), relativePath: path, ext: "png", size: 1, width, height, hasAlpha },
    () => null,
  );
  const files = [
    scanned("/m/hud/bar_d.png", 64, 32, false),
    scanned("/m/hud/glow.png", 32, 32, true),
    scanned("/m/big/sky.png", 4096, 4096, true),
    scanned("/m/big/sea.png", 2048, 2048, false),
  ];
  const { folders } = batchBudget(files);
  const text = packPlanText(folders);
  assert.match(text, /^One \.ytd per folder · 2 dictionaries · /);
  const hud = graphicsBytes([textureBytes(64, 32, "bc1"), textureBytes(32, 32, "bc3")]);
  assert.ok(text.includes(` · hud.ytd ${memoryText(hud)} · `), text);
  assert.match(text, /big\.ytd [0-9.]+ MiB over 16 MiB/);
  assert.equal(stemOf("glow.png"), "glow");
  assert.equal(stemOf(".png"), ".png");
});

test("the toast's tail after packing", () => {
  assert.equal(packedText({ dictionaries: [] }), "");
  assert.equal(packedText({}), "");
  assert.equal(packedText({ dictionaries: [{ overBudget: false }] }), " · 1 dictionary written");
  assert.equal(packedText({ dictionaries: [{ overBudget: true }, { overBudget: false }] }), " · 2 dictionaries written (1 over 16 MiB)");
});
