import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import {
  DICTIONARY_LIMIT,
  blockFormat,
  fitUnderLimit,
  graphicsBytes,
  targetSize,
  textureBytes,
} from "../../../ui/js/budget.js";

// The same table the native twin (native/budget) answers in tests/budget.
const cases = JSON.parse(
  readFileSync(new URL("../../support/budget_cases.json", import.meta.url), "utf8"),
);
const pair = (size) => (size ? [size.width, size.height] : null);
const label = (c) => JSON.stringify(c);

test("target sizes follow the engine's own rules", () => {
  for (const c of cases.targetSize) {
    const [width, height] = c.source ?? [null, null];
    assert.deepEqual(pair(targetSize(width, height, c.settings)), c.expected, label(c));
  }
});

test("the block format follows compression and resolved alpha", () => {
  for (const c of cases.blockFormat) {
    assert.equal(blockFormat(c.compression, c.alpha), c.expected, label(c));
  }
});

test("texture bytes count every mip level in whole blocks", () => {
  for (const c of cases.textureBytes) {
    assert.equal(textureBytes(...c.size, c.format), c.expected, label(c));
  }
});

test("graphics bytes follow the resource page rules", () => {
  for (const c of cases.graphicsBytes) {
    assert.equal(graphicsBytes(c.textures), c.expected, label(c));
  }
});

test("fitting under the limit halves the largest textures first", () => {
  for (const c of cases.fitUnderLimit) {
    const fitted = fitUnderLimit(c.textures, c.limit ?? DICTIONARY_LIMIT);
    assert.deepEqual(fitted && fitted.map(pair), c.expected, label(c));
  }
});

test("a fitted folder of 4096x4096 textures is under the limit and nothing grew", () => {
  const textures = Array.from({ length: 10 }, () => ({ width: 4096, height: 4096, format: "bc3" }));
  assert.ok(graphicsBytes(textures.map((t) => textureBytes(t.width, t.height, t.format))) > DICTIONARY_LIMIT);
  const fitted = fitUnderLimit(textures);
  const bytes = fitted.map((size, i) => textureBytes(size.width, size.height, textures[i].format));
  assert.ok(graphicsBytes(bytes) <= DICTIONARY_LIMIT);
  for (const size of fitted) {
    assert.ok(size.width <= 4096 && size.height <= 4096);
    assert.ok(Math.max(size.width, size.height) >= 512);
  }
  // The input is left as it was.
  assert.deepEqual(textures[0], { width: 4096, height: 4096, format: "bc3" });
});
