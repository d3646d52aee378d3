// The pixel probe: loads an image, draws a thumbnail of at most 96 × 96
// pixels and samples it. Images are loaded as anonymous cross-origin requests
// so that the canvas stays readable for files the shell serves.

import { analysePixels, thumbSize } from "./pixels.js";

const UNKNOWN = Object.freeze({ width: null, height: null, alpha: null, normal: false });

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

function readThumbnail(img) {
  const size = thumbSize(img.naturalWidth, img.naturalHeight);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.drawImage(img, 0, 0, size.width, size.height);
  return ctx.getImageData(0, 0, size.width, size.height).data;
}

/** { width, height, alpha, normal } of the image at `url`; the unknown result on any failure. */
export async function probePixels(url) {
  try {
    const img = await loadImage(url);
    if (!img.naturalWidth || !img.naturalHeight) return { ...UNKNOWN };
    const { alpha, normal } = analysePixels(readThumbnail(img));
    return { width: img.naturalWidth, height: img.naturalHeight, alpha, normal };
  } catch {
    return { ...UNKNOWN };
  }
}
