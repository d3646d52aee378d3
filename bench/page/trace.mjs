// Records what the page sees of a real conversion: the program under a private X server
// converts a batch of large and small textures (some of them resized), and the time of
// every `convert-progress` event is written, with what the page knows of each texture, to
// tests/ui/unit/fixtures/progress-trace-{batch}.json. The page's estimate of the time left is
// tested against that trace (tests/ui/unit/progress.test.mjs).
//
//   TEXMINT_BIN=<program> node bench/page/trace.mjs <work folder> [resized|kept]
//
// Environment: DISPLAY (a private X server), GSETTINGS_BACKEND=memory.

import { existsSync, linkSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const HERE = (path) => fileURLToPath(new URL(path, import.meta.url));
const { patternPng } = await import(HERE("../../tests/e2e/resource.mjs"));
const { pickFolder, startProgram, until, windows } = await import(HERE("../../tests/e2e/harness.mjs"));

// The program is TEXMINT_BIN (the harness reads it), set by trace.sh.
const [work] = process.argv.slice(2);

// name, width, height, alpha, resolution: a batch long enough (several seconds even on many
// cores) for the estimate to matter, most of it resized. The files of one kind are hard links
// of one written file: the conversion reads each as its own texture.
const BATCHES = {
  // A vehicle pack, most of it sized down.
  resized: [
    ["hull", 100, 4096, 4096, () => false, (i) => (i % 4 === 0 ? "original" : "1024")],
    ["panel", 200, 2048, 2048, (i) => i % 3 === 0, (i) => (i % 4 === 0 ? "original" : "1024")],
    ["sign", 40, 1000, 1000, () => false, () => "pow2"],
    ["decal", 260, 512, 512, (i) => i % 2 === 0, () => "original"],
  ],
  // Clothing: many middling textures at their own size, a few large ones, many small ones.
  kept: [
    ["body", 20, 4096, 4096, () => false, () => "original"],
    ["jbib", 40, 2048, 2048, (i) => i % 2 === 0, () => "original"],
    ["lowr", 300, 1024, 1024, (i) => i % 5 === 0, () => "original"],
    ["icon", 200, 256, 256, () => true, () => "original"],
  ],
};
const which = process.argv[3] ?? "resized";
const batch = [];
for (const [stem, count, w, h, alpha, resolution] of BATCHES[which]) {
  for (let i = 0; i < count; i += 1) batch.push([`${stem}_${i}_d`, w, h, alpha(i), resolution(i)]);
}
// Shuffled the same way every time, so that large and small ones alternate as in a real folder.
for (let i = batch.length - 1; i > 0; i -= 1) {
  const j = (i * 7919 + 13) % (i + 1);
  [batch[i], batch[j]] = [batch[j], batch[i]];
}

const folder = join(work, "trace");
const originals = join(work, "originals");
mkdirSync(folder, { recursive: true });
mkdirSync(originals, { recursive: true });
for (const [name, w, h, alpha] of batch) {
  const original = join(originals, `${w}x${h}${alpha ? "a" : ""}.png`);
  if (!existsSync(original)) writeFileSync(original, patternPng(w, h, { alpha, seed: w + h }));
  linkSync(original, join(folder, `${name}.png`));
}

const { driver, session } = await startProgram();
try {
  await until(() => windows("^Quillmoor Texmint$")[0], 15000, "the main window appears");
  await pickFolder(session, "#folderBtn", "Add texture folder", folder);
  await session.waitFor(`return document.getElementById('count').textContent === '${batch.length} textures'`, 60000);
  const files = batch.map(([name, , , alpha, resolution]) => ({
    path: join(folder, `${name}.png`), type: "diffuse", hasAlpha: alpha, resolution, customWidth: 1024,
    customHeight: 1024, compression: "auto",
  }));
  const recorded = await session.runAsync(`
    const events = [];
    const start = performance.now();
    const stop = await window.__TEXMINT__.listen("convert-progress", (p) =>
      events.push({ at: Math.round(performance.now() - start), path: p.path, verdict: p.verdict }));
    const report = await window.__TEXMINT__.invoke("convert_textures", {
      files: args[0], options: { outputMode: "dds-folder", existingMode: "replace", customOutputDir: null } });
    const ended = Math.round(performance.now() - start);
    stop();
    return { events, ended, converted: report.converted.length };`, files);
  if (recorded.converted !== batch.length) throw new Error(`only ${recorded.converted} of ${batch.length} converted`);
  const trace = {
    about: "convert-progress events of a real conversion in the window (bench/page/trace.mjs); times in ms from the call",
    textures: batch.map(([name, width, height, alpha, resolution]) => ({ name: `${name}.png`, width, height, alpha, resolution })),
    events: recorded.events.map((e) => ({ ...e, path: e.path.slice(folder.length + 1) })),
    ended: recorded.ended,
  };
  const out = HERE(`../../tests/ui/unit/fixtures/progress-trace-${which}.json`);
  writeFileSync(out, `${JSON.stringify(trace, null, 1)}\n`);
  console.log(`${batch.length} textures in ${(recorded.ended / 1000).toFixed(1)} s: ${out}`);
} finally {
  await session.end().catch(() => {});
  driver.kill();
}
