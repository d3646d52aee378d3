// What a conversion will cost before it runs: the size the engine writes, the block format,
// the bytes of the texture data, and the graphics memory FiveM counts for one texture
// dictionary (one folder of sources). Plain functions over plain data; the native side has
// the same rules (native/budget) and both answer the cases of tests/support/budget_cases.json.

/** Bytes; a texture dictionary whose graphics size is above this is flagged ("over 16 MiB"). */
export const DICTIONARY_LIMIT = 16 * 1024 * 1024;

/** The largest side the engine reads or writes. */
const MAX_SIDE = 16384;

const SQUARE_PRESETS = ["512", "1024", "2048", "4096"];

/** The "Up to" choices and the longest side each allows. */
const SHRINK_LIMITS = { max512: 512, max1024: 1024, max2048: 2048, max4096: 4096 };

/** A side the engine accepts: a whole number from 1 to MAX_SIDE. */
function isSide(value) {
  return Number.isInteger(value) && value >= 1 && value <= MAX_SIDE;
}

/** The engine's -pow2: the larger side becomes the largest power of two not above it; the
 *  other the power of two whose aspect ratio comes closest to the original's, the larger
 *  one on a tie. */
function fitPowerOfTwo(width, height) {
  const wide = width > height;
  const larger = wide ? width : height;
  const smaller = wide ? height : width;
  let big = 1;
  while (big * 2 <= Math.min(larger, MAX_SIDE)) big *= 2;
  const aspect = larger / smaller;
  let best = big;
  let bestScore = Infinity;
  for (let p = big; p >= 1; p = Math.floor(p / 2)) {
    const score = Math.abs(big / p - aspect);
    if (score < bestScore) {
      bestScore = score;
      best = p;
    }
  }
  return wide ? { width: big, height: best } : { width: best, height: big };
}

/** width × height with both sides halved together (each rounded down, never below 1) until
 *  the longer one is at most `limit`: one of the source's own mip levels, never larger. */
export function shrunkTo(width, height, limit) {
  let w = width;
  let h = height;
  while (Math.max(w, h) > Math.max(limit, 1)) {
    w = Math.max(1, Math.floor(w / 2));
    h = Math.max(1, Math.floor(h / 2));
  }
  return { width: w, height: h };
}

/** The size the engine writes for a source of width × height under the row's settings
 *  ({resolution, customWidth, customHeight}: "original", "512", "1024", "2048", "4096",
 *  "pow2", "custom", "max512" … "max4096"), exactly as the engine decides it (presets are
 *  squares; "pow2" follows the engine's own rule; "Up to" choices only ever shrink, see
 *  shrunkTo); null when the source size is unknown (null or 0), when the engine would not
 *  read the source (a side above 16384) or would refuse a custom size. */
export function targetSize(width, height, settings) {
  if (!isSide(width) || !isSide(height)) return null;
  const resolution = settings?.resolution;
  if (SQUARE_PRESETS.includes(resolution)) {
    const edge = Number(resolution);
    return { width: edge, height: edge };
  }
  if (Object.hasOwn(SHRINK_LIMITS, resolution)) return shrunkTo(width, height, SHRINK_LIMITS[resolution]);
  if (resolution === "custom") {
    const { customWidth, customHeight } = settings;
    if (!isSide(customWidth) || !isSide(customHeight)) return null;
    return { width: customWidth, height: customHeight };
  }
  if (resolution === "pow2") return fitPowerOfTwo(width, height);
  return { width, height };
}

/** "bc1" or "bc3", as the conversion decides: compression "bc1"/"bc3" forces it; "auto"
 *  gives bc1 for resolved alpha false and bc3 for true or null (null is the safe default). */
export function blockFormat(compression, alpha) {
  if (compression === "bc1") return "bc1";
  if (compression === "bc3") return "bc3";
  return alpha === false ? "bc1" : "bc3";
}

/** Bytes of the DDS texture data the conversion writes (file size minus the 128-byte
 *  header): every mip level down to 1×1, each ceil(w/4)·ceil(h/4) blocks of 8 (bc1) or
 *  16 (bc3) bytes. */
export function textureBytes(width, height, format) {
  const block = format === "bc1" ? 8 : 16;
  let total = 0;
  let w = width;
  let h = height;
  for (;;) {
    total += Math.ceil(w / 4) * Math.ceil(h / 4) * block;
    if (w <= 1 && h <= 1) break;
    w = Math.max(1, Math.floor(w / 2));
    h = Math.max(1, Math.floor(h / 2));
  }
  return total;
}

// The page rule of a resource's graphics memory, the same as native/budget/pages.cpp (see
// there and docs/ytd.md for the facts): pages of 8 KiB << shift times 16, 8, 4, 2 and 1 (at
// most 1, 3, 15, 63 and 127 of them) and a half down to a sixteenth (one each), 127 pages in
// all; blocks 16-byte aligned, never across a page.
const SMALLEST_BASE_PAGE = 0x2000;
const LARGEST_SHIFT = 15;
const MOST_PAGES = [1, 3, 15, 63, 127, 1, 1, 1, 1];
const MOST_GRAPHICS_PAGES = 127;
const WIDEST_CHOICE = 3;
/** Pages open in the five largest classes only, or in any (pages.cpp says why). */
const OPENING_CLASSES = [5, 9];

/** Bytes of one page of size class `c` (0 the largest) under `shift`. */
function pageSize(shift, c) {
  return PAGE_SIZES[shift][c];
}

/** The page sizes of every shift and class, worked out once (the packing asks for them millions of times). */
const PAGE_SIZES = Array.from({ length: LARGEST_SHIFT + 1 }, (_, shift) =>
  MOST_PAGES.map((_, c) => (SMALLEST_BASE_PAGE * 2 ** shift * 16) / 2 ** c));

/** The largest blocks left, each taken when it fits in what is left of `space`. */
function fill(blocks, placed, firstLeft, space, taken) {
  let used = 0;
  // The blocks are sorted largest first: once the room left is below the smallest of all,
  // no block after this one fits either.
  const smallest = blocks[blocks.length - 1];
  for (let i = firstLeft; i < blocks.length; i++) {
    if (space - used < smallest) break;
    if (placed[i] || blocks[i] > space - used) continue;
    used += blocks[i];
    if (taken) taken.push(i);
  }
  return used;
}

/** Total bytes of one layout attempt, or null when it does not fit (see pages.h). */
function pack(blocks, shift, width, openingClasses, most, mostPages) {
  if (blocks[0] > pageSize(shift, 0)) return null;
  const counts = new Array(MOST_PAGES.length).fill(0);
  const pages = [];
  const placed = new Array(blocks.length).fill(false);
  let firstLeft = 0;
  while (firstLeft < blocks.length) {
    const largest = blocks[firstLeft];
    let chosen = -1;
    let chosenUsed = 0;
    let tried = 0;
    for (let c = openingClasses - 1; c >= 0 && tried < width; c--) {
      const size = pageSize(shift, c);
      if (size < largest || counts[c] >= most[c]) continue;
      tried++;
      const used = fill(blocks, placed, firstLeft, size, null);
      // A larger page must be filled better in proportion (sizes are powers of two).
      if (chosen < 0 || used > chosenUsed * (size / pageSize(shift, chosen))) {
        chosen = c;
        chosenUsed = used;
      }
    }
    if (chosen < 0) return null;
    const taken = [];
    const used = fill(blocks, placed, firstLeft, pageSize(shift, chosen), taken);
    for (const i of taken) placed[i] = true;
    counts[chosen]++;
    pages.push({ sizeClass: chosen, used });
    while (firstLeft < blocks.length && placed[firstLeft]) firstLeft++;
  }
  // Each page in turn, the least filled first, moves to the smallest free class that holds it.
  const order = pages.map((_, i) => i).sort((a, b) => pages[a].used - pages[b].used || a - b);
  for (let moved = true; moved; ) {
    moved = false;
    for (const i of order) {
      const page = pages[i];
      for (let c = MOST_PAGES.length - 1; c > page.sizeClass; c--) {
        if (counts[c] >= most[c] || pageSize(shift, c) < page.used) continue;
        counts[page.sizeClass]--;
        counts[c]++;
        page.sizeClass = c;
        moved = true;
        break;
      }
    }
  }
  if (pages.length > mostPages) return null;
  return pages.reduce((sum, page) => sum + pageSize(shift, page.sizeClass), 0);
}

/** The graphics size FiveM reads for one texture dictionary (.ytd) holding textures of these
 *  data sizes: the sum of its graphics pages under the page rule that `texmint ytd pack`
 *  writes with (the fewest bytes over every shift, a choice of 1 to 3 page sizes, and the
 *  five largest or all nine sizes to open pages in). */
export function graphicsBytes(textureByteSizes) {
  const blocks = textureByteSizes
    .filter((size) => size > 0)
    .map((size) => Math.ceil(size / 16) * 16)
    .sort((a, b) => b - a);
  if (blocks.length === 0) return 0;
  let best = null;
  for (let shift = 0; shift <= LARGEST_SHIFT; shift++) {
    for (let width = 1; width <= WIDEST_CHOICE; width++) {
      for (const opening of OPENING_CLASSES) {
        const bytes = pack(blocks, shift, width, opening, MOST_PAGES, MOST_GRAPHICS_PAGES);
        if (bytes !== null && (best === null || bytes < best)) best = bytes;
      }
    }
  }
  if (best !== null) return best;
  // Beyond what a resource can describe: the largest shift without page limits.
  const unlimited = MOST_PAGES.map(() => Infinity);
  const bytes = pack(blocks, LARGEST_SHIFT, 1, MOST_PAGES.length, unlimited, Infinity);
  return bytes ?? blocks.reduce((sum, size) => sum + ceilPowerOfTwo(size), 0);
}

function ceilPowerOfTwo(n) {
  let p = 1;
  while (p < n) p *= 2;
  return p;
}

/** Sides below which a texture is halved only when nothing else is left to halve. */
const SMALLEST_PREFERRED_SIDE = 512;

/** The texture with the most data among those whose longer side is at least `from`. */
function largestFrom(bytes, sizes, from) {
  let best = -1;
  for (let i = 0; i < sizes.length; i++) {
    if (Math.max(sizes[i].width, sizes[i].height) < from) continue;
    if (best < 0 || bytes[i] > bytes[best]) best = i;
  }
  return best;
}

/** New target sizes that bring one dictionary's graphics size to the limit or below: the
 *  smallest set of halvings, largest textures first, none below 512 on its longer side unless
 *  nothing else is left; never larger than given. `textures`: [{width, height, format}] (their
 *  current target sizes). Answers one {width, height} per texture in the same order
 *  (unchanged ones as given), or null when it cannot fit. */
export function fitUnderLimit(textures, limit = DICTIONARY_LIMIT) {
  const sizes = textures.map(({ width, height }) => ({ width, height }));
  const bytes = textures.map(({ width, height, format }) => textureBytes(width, height, format));
  while (graphicsBytes(bytes) > limit) {
    let next = largestFrom(bytes, sizes, 2 * SMALLEST_PREFERRED_SIDE);
    if (next < 0) next = largestFrom(bytes, sizes, 2);
    if (next < 0) return null;
    const size = sizes[next];
    size.width = Math.max(1, Math.floor(size.width / 2));
    size.height = Math.max(1, Math.floor(size.height / 2));
    bytes[next] = textureBytes(size.width, size.height, textures[next].format);
  }
  return sizes;
}
