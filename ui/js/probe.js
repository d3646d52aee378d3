// The pixel probe: loads an image, draws a thumbnail of at most 96 × 96
// pixels and samples it. Images are fetched as anonymous cross-origin
// requests so that the canvas stays readable for files the shell serves, and
// decoded into a bitmap off the page's thread (a probe never holds up input)
// that is released as soon as the thumbnail is drawn: the page keeps no
// full-size pixels of the textures it has checked.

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

/** The file was there, but its bytes are no image the page can decode. */
class Undecodable extends Error {}

/** A decoded picture { source, width, height, release } of the image at `url`. */
async function decodeImage(url) {
  if (typeof createImageBitmap === "function" && typeof fetch === "function") {
    const response = await fetch(url, { mode: "cors", credentials: "omit", cache: "no-store" });
    if (!response.ok) throw new Error("The image could not be loaded.");
    const bytes = await response.blob();
    const bitmap = await createImageBitmap(bytes).catch(() => {
      throw new Undecodable();
    });
    return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
  }
  const img = await loadImage(url);
  await img.decode().catch(() => {});
  return {
    source: img, width: img.naturalWidth, height: img.naturalHeight, release: () => img.removeAttribute("src"),
  };
}

function drawThumbnail({ source, width, height }) {
  const size = thumbSize(width, height);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.drawImage(source, 0, 0, size.width, size.height);
  return { canvas, pixels: ctx.getImageData(0, 0, size.width, size.height).data };
}

function canvasUrl(canvas) {
  return new Promise((resolve) => {
    canvas.toBlob((blob) => resolve(blob ? URL.createObjectURL(blob) : null), "image/png");
  });
}

/**
 * { width, height, alpha, normal, thumbUrl } of the image at `url`; the
 * unknown result on any failure, with `undecodable` true when the file was
 * read but its bytes could not be decoded. With `thumbnail`, `thumbUrl` is an
 * object URL of the drawn thumbnail (the caller revokes it).
 */
export async function probePixels(url, { thumbnail = false } = {}) {
  let picture = null;
  try {
    picture = await decodeImage(url);
    if (!picture.width || !picture.height) return { ...UNKNOWN };
    const { canvas, pixels } = drawThumbnail(picture);
    picture.release();
    const { alpha, normal } = analysePixels(pixels);
    const thumbUrl = thumbnail ? await canvasUrl(canvas) : null;
    return { width: picture.width, height: picture.height, alpha, normal, thumbUrl };
  } catch (error) {
    return { ...UNKNOWN, undecodable: error instanceof Undecodable };
  } finally {
    picture?.release();
  }
}
