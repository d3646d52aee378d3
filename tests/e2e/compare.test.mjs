// The compare view with a result another tool wrote: a normal map whose DDS (ATI2, five
// levels, made here from known pixels) lies beside it under the same name, so the window
// takes it as the texture's existing result. The view measures its red and green as the
// normal's x and y and shows it with its z made again. Screenshot in E2E_ARTIFACTS.
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { png } from "../support/images.mjs";
import { BIN, TITLE, pickFolder, saveShot, startProgram, until, windows } from "./harness.mjs";

const SIDE = 16;

// A normal map of unit vectors leaning a little differently in each 4x4 block.
function normal(x, y) {
  const nx = ((x >> 2) - 1.5) * 0.2, ny = ((y >> 2) - 1.5) * 0.2;
  const nz = Math.sqrt(1 - nx * nx - ny * ny);
  return [nx, ny, nz].map((v) => Math.round((v + 1) * 127.5)).concat(255);
}

// One BC4 channel block of 16 values (row-major): the block's largest and smallest value as
// endpoints (eight-value ramp), each texel at its nearest step.
function channelBlock(values) {
  const hi = Math.max(...values), lo = Math.min(...values);
  const ramp = [hi, lo];
  for (let k = 1; k < 7; k += 1) ramp.push(Math.floor(((7 - k) * hi + k * lo + 3) / 7));
  let bits = 0n;
  values.forEach((v, i) => {
    let best = 0;
    for (let k = 1; k < 8; k += 1) if (Math.abs(ramp[k] - v) < Math.abs(ramp[best] - v)) best = k;
    bits |= BigInt(hi === lo ? 0 : best) << BigInt(3 * i);
  });
  const out = Buffer.alloc(8);
  out[0] = hi;
  out[1] = lo;
  for (let i = 0; i < 6; i += 1) out[2 + i] = Number((bits >> BigInt(8 * i)) & 0xffn);
  return out;
}

// An ATI2 (BC5) DDS with a legacy header: every level from `pixel(level)(x, y)`.
function ati2(side, levels, pixel) {
  const header = Buffer.alloc(128);
  header.write("DDS ", 0, "latin1");
  header.writeUInt32LE(124, 4);
  header.writeUInt32LE(0x1007 | 0x20000, 8);
  header.writeUInt32LE(side, 12);
  header.writeUInt32LE(side, 16);
  header.writeUInt32LE(levels, 28);
  header.writeUInt32LE(32, 76);
  header.writeUInt32LE(0x4, 80);
  header.write("ATI2", 84, "latin1");
  header.writeUInt32LE(0x1000 | 0x400000 | 0x8, 108);
  const parts = [header];
  for (let level = 0, s = side; level < levels; level += 1, s = Math.max(1, s >> 1)) {
    for (let by = 0; by < s; by += 4) {
      for (let bx = 0; bx < s; bx += 4) {
        const texels = [];
        for (let t = 0; t < 16; t += 1) {
          const x = Math.min(s - 1, bx + (t % 4)), y = Math.min(s - 1, by + (t >> 2));
          texels.push(pixel(level, x, y));
        }
        parts.push(channelBlock(texels.map((p) => p[0])), channelBlock(texels.map((p) => p[1])));
      }
    }
  }
  return Buffer.concat(parts);
}

// Level `level` of the normal map: its stored x and y averaged over the texels it covers.
function averaged(level, x, y) {
  const n = 1 << level;
  let r = 0, g = 0;
  for (let j = 0; j < n; j += 1) for (let i = 0; i < n; i += 1) {
    const [pr, pg] = normal(x * n + i, y * n + j);
    r += pr;
    g += pg;
  }
  return [Math.round(r / (n * n)), Math.round(g / (n * n))];
}

describe("the compare view with another tool's result", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-compare-"));
  const mod = join(root, "mod");
  let driver;
  let session;
  let windowId;

  before(async () => {
    assert.ok(BIN && existsSync(BIN), `the program is built (TEXMINT_BIN=${BIN})`);
    mkdirSync(mod, { recursive: true });
    writeFileSync(join(mod, "bump_n.png"), png(SIDE, SIDE, normal));
    writeFileSync(join(mod, "bump_n.dds"), ati2(SIDE, 5, averaged));
    ({ driver, session } = await startProgram());
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (session) await session.end().catch(() => {});
    if (driver) driver.kill();
    rmSync(root, { recursive: true, force: true });
  });

  test("an ATI2 result beside its source is compared level by level as a normal map", async () => {
    await pickFolder(session, "#folderBtn", "Add texture folder", mod);
    await until(
      async () => (await session.run("return document.querySelectorAll('#rows tr[data-id]').length")) === 1,
      15000,
      "one row: the DDS beside the source is its result",
    );
    await session.run("document.querySelector('#rows tr[data-id] td:nth-child(4)').click()");
    await session.waitFor("return !document.getElementById('previewTabs').hidden");
    await session.click('#previewTabs [data-mode="converted"]');
    await session.waitFor("return !document.getElementById('compareBox').hidden");
    await session.click("#compareToggle");
    const figures = await session.waitFor(`
      const text = document.getElementById('compareFigures').textContent;
      return text.startsWith('Level 0') && text;`, 30000);
    // Level 0 holds the source's x and y exactly; no alpha figure for a format without alpha.
    assert.equal(figures, "Level 0 · 16×16 · normal x/y identical");
    const levels = await session.run("return [...document.getElementById('compareLevel').options].map((o) => o.textContent)");
    assert.deepEqual(levels, ["Level 0 · 16×16", "Level 1 · 8×8", "Level 2 · 4×4", "Level 3 · 2×2", "Level 4 · 1×1"]);
    assert.equal(await session.run("return document.getElementById('compareResultCaption').textContent"), "DDS level 0 · ATI2");
    await session.run(`
      const level = document.getElementById('compareLevel');
      level.value = '3';
      level.dispatchEvent(new Event('change'));`);
    const lower = await session.waitFor(`
      const text = document.getElementById('compareFigures').textContent;
      return text.startsWith('Level 3') && text;`, 15000);
    // Down to 4x4 each texel averages one block's equal vectors; at 2x2 the file's plain average
    // of x and y is shorter than the unit vectors it is measured against.
    assert.match(lower, /^Level 3 · 2×2 · normal x\/y \d+\.\d\d dB$/);
    // The result is drawn as a normal map: red and green from the file, blue made as z (the
    // file holds no blue), close to the source's beside it.
    const drawn = await session.waitFor(`
      const mean = (id) => {
        const c = document.getElementById(id);
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < d.length; i += 4) for (let k = 0; k < 3; k += 1) sum[k] += d[i + k];
        return sum.map((v) => v / (d.length / 4));
      };
      const a = mean('compareSource'), b = mean('compareResult');
      return b[2] > 0 && [a, b];`, 15000);
    const [source, result] = drawn;
    for (let k = 0; k < 3; k += 1) assert.ok(Math.abs(source[k] - result[k]) < 4, `channel ${k}: ${source[k]} and ${result[k]}`);
    assert.ok(result[2] > 240, `blue is the normals' z: ${result[2]}`);
    await session.run("document.getElementById('compareBox').scrollIntoView({ block: 'center' })");
    saveShot("compare-ati2", windowId);
  });
});
