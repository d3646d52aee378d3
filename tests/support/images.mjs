// Small texture files written by the tests themselves: PNG, uncompressed TGA and a 24-bit BMP.
// Pixels come from a function (x, y) => [r, g, b, a] or [r, g, b]; where the format can say
// so, three channels make a file whose header says it is opaque.
import { deflateSync } from "node:zlib";

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc32(body), body.length + 4);
  return out;
}

/** A PNG: RGBA when `pixel(x, y)` gives [r, g, b, a], RGB when it gives [r, g, b]. */
export function png(width, height, pixel) {
  const channels = pixel(0, 0).length === 3 ? 3 : 4;
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = Buffer.alloc(1 + width * channels);
    for (let x = 0; x < width; x += 1) {
      Buffer.from(pixel(x, y).slice(0, channels)).copy(row, 1 + x * channels);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, channels === 4 ? 6 : 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

/**
 * An uncompressed TGA, bottom-up: 24-bit when `pixel(x, y)` gives [r, g, b], 32-bit with
 * 8 alpha bits when it gives [r, g, b, a].
 */
export function tga(width, height, pixel) {
  const channels = pixel(0, 0).length === 4 ? 4 : 3;
  const header = Buffer.alloc(18);
  header[2] = 2;
  header.writeUInt16LE(width, 12);
  header.writeUInt16LE(height, 14);
  header[16] = channels * 8;
  header[17] = channels === 4 ? 8 : 0;
  const body = Buffer.alloc(width * height * channels);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [r, g, b, a] = pixel(x, height - 1 - y);
      body.set(channels === 4 ? [b, g, r, a] : [b, g, r], (y * width + x) * channels);
    }
  }
  return Buffer.concat([header, body]);
}

/** A 24-bit BMP, bottom-up; `pixel(x, y)` gives [r, g, b]. */
export function bmp(width, height, pixel) {
  const stride = Math.ceil((width * 3) / 4) * 4;
  const out = Buffer.alloc(54 + stride * height);
  out.write("BM", 0, "ascii");
  out.writeUInt32LE(out.length, 2);
  out.writeUInt32LE(54, 10);
  out.writeUInt32LE(40, 14);
  out.writeInt32LE(width, 18);
  out.writeInt32LE(height, 22);
  out.writeUInt16LE(1, 26);
  out.writeUInt16LE(24, 28);
  out.writeUInt32LE(stride * height, 34);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const [r, g, b] = pixel(x, height - 1 - y);
      out.set([b, g, r], 54 + y * stride + x * 3);
    }
  }
  return out;
}
