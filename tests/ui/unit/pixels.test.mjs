import { test } from "node:test";
import assert from "node:assert/strict";
import { analysePixels, sampleStride, thumbSize } from "../../../ui/js/pixels.js";

function solid(count, [r, g, b, a]) {
  const data = new Uint8ClampedArray(count * 4);
  for (let i = 0; i < count; i += 1) data.set([r, g, b, a], i * 4);
  return data;
}

test("thumbnails fit within 96 × 96 and are never enlarged", () => {
  const table = [
    [[4096, 4096], [96, 96]],
    [[2048, 1024], [96, 48]],
    [[1000, 10], [96, 1]],
    [[10000, 1], [96, 1]],
    [[64, 32], [64, 32]],
    [[1, 1], [1, 1]],
    [[200, 101], [96, 48]],
    [[200, 103], [96, 49]],
  ];
  for (const [[w, h], [tw, th]] of table) {
    assert.deepEqual(thumbSize(w, h), { width: tw, height: th }, `${w}x${h}`);
  }
});

test("the stride keeps the sample count between 1600 and 3200", () => {
  assert.equal(sampleStride(96 * 96), 5);
  assert.equal(sampleStride(96 * 48), 2);
  assert.equal(sampleStride(1600), 1);
  assert.equal(sampleStride(3199), 1);
  assert.equal(sampleStride(3200), 2);
  assert.equal(sampleStride(1), 1);
  assert.equal(analysePixels(solid(96 * 96, [0, 0, 0, 255])).samples, 1844);
  assert.equal(analysePixels(solid(96 * 48, [0, 0, 0, 255])).samples, 2304);
  assert.equal(analysePixels(solid(40 * 40, [0, 0, 0, 255])).samples, 1600);
});

test("transparency is any sampled alpha below 250", () => {
  assert.equal(analysePixels(solid(100, [10, 10, 10, 250])).alpha, false);
  assert.equal(analysePixels(solid(100, [10, 10, 10, 249])).alpha, true);
  const one = solid(100, [10, 10, 10, 255]);
  one[99 * 4 + 3] = 0;
  assert.equal(analysePixels(one).alpha, true, "every pixel is sampled at this size");
});

test("a transparent pixel between samples goes unseen", () => {
  const data = solid(96 * 96, [200, 200, 200, 255]);
  data[1 * 4 + 3] = 0; // pixel 1 lies between samples 0 and 5
  assert.equal(analysePixels(data).alpha, false);
  data[5 * 4 + 3] = 0;
  assert.equal(analysePixels(data).alpha, true);
});

test("normal-map colours by share of blue samples", () => {
  const normalBlue = solid(100, [128, 128, 255, 255]);
  assert.equal(analysePixels(normalBlue).normal, true);
  const darkGrey = solid(100, [100, 100, 100, 255]);
  assert.equal(analysePixels(darkGrey).normal, false);
  // The balanced rule alone: any light neutral colour reads as a normal map.
  assert.equal(analysePixels(solid(100, [200, 200, 200, 255])).normal, true);

  // Blue-dominant (b > r + 18, b > g + 8, b > 105) but not balanced (|r - g| >= 65).
  const mix = (share, pixel) => {
    const data = solid(100, [200, 30, 30, 255]);
    for (let i = 0; i < share; i += 1) data.set(pixel, i * 4);
    return analysePixels(data).normal;
  };
  const dominant = [100, 10, 140, 255];
  assert.equal(mix(42, dominant), false, "42 % is not above 0.42");
  assert.equal(mix(43, dominant), true);
  // Balanced blue (|r - g| < 65, b > 120) but not dominant (b <= r + 18).
  const balanced = [120, 120, 130, 255];
  assert.equal(mix(68, balanced), false, "68 % is not above 0.68");
  assert.equal(mix(69, balanced), true);
});

test("threshold edges of the colour rules", () => {
  const verdict = (pixel) => analysePixels(solid(10, [...pixel, 255])).normal;
  assert.equal(verdict([87, 97, 106]), true); // b = r + 19, g + 9, > 105
  assert.equal(verdict([88, 97, 106]), false); // b = r + 18: not dominant; |r - g| < 65 but b <= 120
  assert.equal(verdict([87, 98, 106]), false); // b = g + 8
  assert.equal(verdict([50, 50, 105]), false); // b = 105
  assert.equal(verdict([200, 136, 121]), true); // balanced: |r - g| = 64, b = 121
  assert.equal(verdict([200, 135, 121]), false); // |r - g| = 65
  assert.equal(verdict([200, 200, 120]), false); // b = 120
});

test("no pixels give no verdict", () => {
  assert.deepEqual(analysePixels(new Uint8ClampedArray(0)), { alpha: false, normal: false, samples: 0 });
});
