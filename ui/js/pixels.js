// The arithmetic of the pixel probe, kept apart from the canvas so that it
// can be checked on plain arrays: the thumbnail size and the sampled verdict
// on transparency and normal-map colours.

export const THUMB_SIDE = 96;
const TARGET_SAMPLES = 1600;

/** Size of the thumbnail that fits width × height within 96 × 96 (never enlarged). */
export function thumbSize(width, height) {
  const scale = Math.min(1, THUMB_SIDE / Math.max(width, height));
  return {
    width: Math.max(1, Math.round(width * scale)),
    height: Math.max(1, Math.round(height * scale)),
  };
}

/** Distance in pixels between two samples of a thumbnail of `pixelCount` pixels. */
export function sampleStride(pixelCount) {
  return Math.max(1, Math.floor(pixelCount / TARGET_SAMPLES));
}

const isTransparent = (a) => a < 250;
const isBlueDominant = (r, g, b) => b > r + 18 && b > g + 8 && b > 105;
const isBalancedBlue = (r, g, b) => Math.abs(r - g) < 65 && b > 120;

/**
 * Samples RGBA bytes (row after row) and tells whether any sample is
 * transparent and whether the colours are those of a normal map.
 */
export function analysePixels(rgba) {
  const pixelCount = Math.floor(rgba.length / 4);
  const stride = sampleStride(pixelCount);
  let samples = 0;
  let blueDominant = 0;
  let balancedBlue = 0;
  let alpha = false;
  for (let p = 0; p < pixelCount; p += stride) {
    const i = p * 4;
    const [r, g, b, a] = [rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]];
    samples += 1;
    if (isTransparent(a)) alpha = true;
    if (isBlueDominant(r, g, b)) blueDominant += 1;
    if (isBalancedBlue(r, g, b)) balancedBlue += 1;
  }
  const normal = samples > 0 && (blueDominant / samples > 0.42 || balancedBlue / samples > 0.68);
  return { alpha, normal, samples };
}
