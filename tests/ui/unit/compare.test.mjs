import { test } from "node:test";
import assert from "node:assert/strict";
import { comparisonOf, levelFiguresText, levelOptions } from "../../../ui/js/compare.js";

test("a level's figures: colour always, alpha only where the result has it", () => {
  assert.equal(levelFiguresText({ level: 2, width: 64, height: 32, colourPsnr: 38.204, alphaPsnr: null }), "Level 2 · 64×32 · colour 38.20 dB");
  assert.equal(
    levelFiguresText({ level: 0, width: 4, height: 4, colourPsnr: 100, alphaPsnr: 41.5 }),
    "Level 0 · 4×4 · colour identical · alpha 41.50 dB",
  );
  assert.equal(levelFiguresText({ level: 9, width: 1, height: 1, colourPsnr: null, alphaPsnr: 12 }), "Level 9 · 1×1 · colour — · alpha 12.00 dB");
});

test("the colour figure is named for what it measures: grey, a normal map's x and y, or nothing for alpha alone", () => {
  const level = { level: 0, width: 8, height: 8, colourPsnr: 40, alphaPsnr: null };
  assert.equal(levelFiguresText(level, "rgb"), "Level 0 · 8×8 · colour 40.00 dB");
  assert.equal(levelFiguresText(level, "grey"), "Level 0 · 8×8 · grey 40.00 dB");
  assert.equal(levelFiguresText(level, "normal-xy"), "Level 0 · 8×8 · normal x/y 40.00 dB");
  assert.equal(levelFiguresText({ ...level, colourPsnr: null, alphaPsnr: 30 }, "none"), "Level 0 · 8×8 · alpha 30.00 dB");
});

test("the level list, and a comparison that belongs to the current output only", () => {
  const data = { levels: [{ level: 0, width: 8, height: 8 }, { level: 1, width: 4, height: 4 }] };
  assert.deepEqual(levelOptions(data), [["0", "Level 0 · 8×8"], ["1", "Level 1 · 4×4"]]);
  const entry = { output: { path: "/out/a.dds" }, comparison: { output: "/out/a.dds", data } };
  assert.equal(comparisonOf(entry), entry.comparison);
  entry.output = { path: "/out/a_1.dds" };  // converted again: the old figures are not its own
  assert.equal(comparisonOf(entry), null);
});
