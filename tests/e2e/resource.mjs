// A FiveM resource as a modder drops it, written on the spot: a car whose folder is over the
// 16 MiB budget, a HUD, two clothing peds with the same texture names, props in every format,
// a truncated PNG, an empty JPG and a name of 184 characters; about 170 textures in all.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { deflateSync } from "node:zlib";

import { bmp, tga } from "../support/images.mjs";

/** A PNG whose pixels follow a cheap pattern (fast enough for 2048 × 2048); RGBA when `alpha`. */
export function patternPng(width, height, { alpha = false, seed = 1 } = {}) {
  const channels = alpha ? 4 : 3;
  const raw = Buffer.alloc(height * (1 + width * channels));
  let at = 0;
  for (let y = 0; y < height; y += 1) {
    raw[at++] = 0;
    for (let x = 0; x < width; x += 1) {
      raw[at++] = (x * seed + y) & 255;
      raw[at++] = (y * 3 + seed * 40) & 255;
      raw[at++] = ((x ^ y) + seed * 17) & 255;
      if (alpha) raw[at++] = (x >> 4) % 2 ? 255 : 64;
    }
  }
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc32(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, alpha ? 6 : 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(raw, { level: 1 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

let table = null;
function crc32(bytes) {
  table ??= Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  let c = 0xffffffff;
  for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const PED_TEXTURES = [
  "jbib_diff_000_a_uni", "jbib_diff_001_a_uni", "jbib_normal_000", "jbib_spec_000", "lowr_diff_000_a_uni",
  "lowr_diff_001_a_uni", "lowr_normal_000", "lowr_spec_000", "feet_diff_000_a_uni", "feet_normal_000",
  "uppr_diff_000_a_uni", "uppr_diff_001_a_uni", "uppr_normal_000", "uppr_spec_000", "accs_diff_000_a_uni",
  "accs_normal_000", "hand_diff_000_a_uni", "hand_normal_000", "teef_diff_000_a_uni", "decl_diff_000_a_uni",
  "hair_diff_000_a_uni", "hair_normal_000", "head_diff_000_a_whi", "head_normal_000", "head_spec_000",
  "berd_diff_000_a_uni", "berd_normal_000", "task_diff_000_a_uni", "task_normal_000", "jbib_diff_002_a_uni",
];

/** The 184-character name of the props folder (with its extension). */
export const LONG_NAME = `${"prop_billboard_weathered_paint_layer_".repeat(5)}`.slice(0, 180 - "_end".length) + "_end.png";

/**
 * Writes the resource under `root` (the dropped folder, named like a resource) and answers
 * what a test needs to know of it: the number of textures, the bad files, the shared names.
 */
export function writeResource(root) {
  const files = new Map();
  const add = (path, bytes) => files.set(path, bytes);
  // The car: five 2048 × 2048 textures and eight smaller ones; together over 16 MiB.
  for (const [i, name] of ["body_d", "body_n", "wheel_d", "interior_d", "glass_s"].entries()) {
    add(`stream/car/${name}.png`, patternPng(2048, 2048, { alpha: name === "glass_s", seed: i + 2 }));
  }
  for (let i = 0; i < 8; i += 1) add(`stream/car/detail_${i}_d.png`, patternPng(512, 512, { seed: i + 9 }));
  // Two peds: the same thirty names in each.
  for (const [p, ped] of ["mp_m_freemode_01", "mp_f_freemode_01"].entries()) {
    for (const [i, name] of PED_TEXTURES.entries()) {
      const side = i % 5 === 0 ? 512 : 256;
      add(`stream/peds/${ped}/${name}.png`, patternPng(side, side, { alpha: name.startsWith("hair"), seed: p * 40 + i }));
    }
  }
  // The HUD: icons, some of them not a power of two.
  for (let i = 0; i < 40; i += 1) {
    const [w, h] = i % 7 === 3 ? [100, 40] : [[32, 64, 128][i % 3], [32, 64, 128][i % 3]];
    add(`hud/icon_${String(i).padStart(2, "0")}.png`, patternPng(w, h, { alpha: true, seed: i }));
  }
  // Props in every format the program reads from disk here.
  for (let i = 0; i < 52; i += 1) {
    const name = `prop_${String(i).padStart(2, "0")}_${["d", "n", "s", "diff"][i % 4]}`;
    const side = [64, 128, 256][i % 3];
    const pixel = (x, y) => [(x * 5 + i) & 255, (y * 7) & 255, (x ^ y) & 255];
    if (i % 3 === 0) add(`props/${name}.tga`, tga(side, side, pixel));
    else if (i % 3 === 1) add(`props/${name}.bmp`, bmp(side, side, pixel));
    else add(`props/${name}.png`, patternPng(side, side, { seed: i }));
  }
  add(`props/${LONG_NAME}`, patternPng(128, 128, { seed: 77 }));
  // What a broken download leaves: half a PNG, and a JPG of no bytes.
  const whole = patternPng(256, 256, { seed: 99 });
  add("props/billboard_cut.png", whole.subarray(0, Math.floor(whole.length / 2)));
  add("props/poster_empty.jpg", Buffer.alloc(0));

  for (const [path, bytes] of files) {
    mkdirSync(dirname(join(root, path)), { recursive: true });
    writeFileSync(join(root, path), bytes);
  }
  const broken = ["props/billboard_cut.png", "props/poster_empty.jpg"];
  return {
    count: files.size,
    /** The paths (below `root`) of the textures that convert: all but the broken ones. */
    converted: [...files.keys()].filter((path) => !broken.includes(path)),
    truncated: broken[0],
    empty: broken[1],
    shared: "jbib_diff_000_a_uni.png",
    peds: ["stream/peds/mp_m_freemode_01", "stream/peds/mp_f_freemode_01"],
    car: "stream/car",
  };
}
