// The pixel probe: loads an image, draws a thumbnail of at most 96 × 96
// pixels and samples it. Images are loaded as anonymous cross-origin requests
// so that the canvas stays readable for files the shell serves, and decoded
// off the page's thread before they are drawn, so a probe never holds up input.

import { analysePixels, thumbSize } from "./pixels.js";

const UNKNOWN = Object.freeze({ width: null, height: null, alpha: null, normal: false, thumbUrl: null });

export function loadImage(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.crossOrigin = "anonymous";
    img.decoding = "async";
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("The image could not be loaded."));
    img.src = url;
  });
}

function drawThumbnail(img) {
  const size = thumbSize(img.naturalWidth, img.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.drawImage(img, 0, 0, size.width, size.height);
  return { canvas, pixels: ctx.getImageData(0, 0, size.width, size.height).data };
}

function canvasUrl(canvas) {
  return new Promise((resolve) => {
    canvas.toBlob((blob) => resolve(blob ? URL.createObjectURL(blob) : null), "image/png");
  });
}

/**
 * { width, height, alpha, normal, thumbUrl } of the image at `url`; the
 * unknown result on any failure. With `thumbnail`, `thumbUrl` is an object
 * URL of the drawn thumbnail (the caller revokes it).
 */
export async function probePixels(url, { thumbnail = false } = {}) {
  let img = null;
  try {
    img = await loadImage(url);
    if (!img.naturalWidth || !img.naturalHeight) return { ...UNKNOWN };
    await img.decode().catch(() => {});
    const { canvas, pixels } = drawThumbnail(img);
    const { alpha, normal } = analysePixels(pixels);
    const thumbUrl = thumbnail ? await canvasUrl(canvas) : null;
    return { width: img.naturalWidth, height: img.naturalHeight, alpha, normal, thumbUrl };
  } catch {
    return { ...UNKNOWN };
  } finally {
    // Let the decoded picture go at once rather than when the image is collected.
    if (img) img.src = "";
  }
}
