// A made-up batch of the size real packs have: thousands of `ScannedTexture`
// records in a few dozen folders, mixed formats and sizes, some long names.
// The same numbers give the same records.

const EXTS = ["png", "png", "dds", "dds", "dds", "tga", "jpg", "png", "dds", "bmp"];
const SIDES = [512, 1024, 1024, 2048, 2048, 256, 4096, 1000, 512, 128];
const KINDS = ["diffuse", "n", "spec", "glow", "", "d", "normal", "col"];

/** A name of exactly `length` characters (before the extension) for texture `i`. */
export function longName(i, length = 83) {
  const stem = `very_long_texture_name_from_a_clothing_pack_${String(i).padStart(5, "0")}_`;
  return (stem + "x".repeat(length)).slice(0, length);
}

/**
 * `count` records under `root` (a Windows path ending in a backslash), in
 * `folders` folders. Every 97th texture has an 83-character name.
 */
export function corpus(count, { root = "C:\\mods\\pack\\", folders = 40 } = {}) {
  const records = [];
  for (let i = 0; i < count; i += 1) {
    const ext = EXTS[i % EXTS.length];
    const side = SIDES[(i * 7) % SIDES.length];
    const folder = `stream_${String(i % folders).padStart(3, "0")}`;
    const kind = KINDS[i % KINDS.length];
    const stem = i % 97 === 5 ? longName(i) : `tex_${String(i).padStart(5, "0")}${kind ? `_${kind}` : ""}`;
    const name = `${stem}.${ext}`;
    const known = i % 23 !== 0;
    records.push({
      path: `${root}${folder}\\${name}`,
      name,
      relativePath: `${folder}\\${name}`,
      ext,
      size: 1000 + ((i * 7919) % 400000),
      width: known ? side : null,
      height: known ? (i % 5 === 0 ? side / 2 : side) : null,
      hasAlpha: known ? [true, false, null][i % 3] : null,
    });
  }
  return records;
}
