import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan } from "../../../ui/js/model.js";
import { applyOutcome, applyReport, sentRecord } from "../../../ui/js/outcomes.js";
import {
  durationText, fractionDone, noteProgress, progressText, secondsLeft, startConversion, textureWork,
} from "../../../ui/js/progress.js";
import { savedInText } from "../../../ui/js/convert.js";

const entry = (name, side = 1024) =>
  entryFromScan({ path: `C:\\car\\${name}`, name, relativePath: name, ext: "png", size: 1, width: side, height: side, hasAlpha: false }, () => null);

function batch(sides) {
  const entries = sides.map((side, i) => entry(`t${i}_d.png`, side));
  return { entries, sent: entries.map(sentRecord) };
}

const event = (sent, i, done, verdict, extra = {}) => ({
  done, total: sent.length, path: sent[i].input.path, verdict, output: verdict === "converted" ? `C:\\out\\t${i}.dds` : null, reason: null, ...extra,
});

test("progress events in the order textures end: counts, pixels and outcomes", () => {
  const { entries, sent } = batch([2048, 1024, 1024, 512]);
  const run = startConversion(sent, 0);
  assert.deepEqual([run.total, run.done, fractionDone(run)], [4, 0, 0]);
  assert.equal(progressText(run, 0), "0 of 4");
  // The big one ends last; the others in any order.
  const order = [[2, "converted"], [1, "failed"], [3, "skipped"], [0, "converted"]];
  order.forEach(([i, verdict], step) => {
    const records = noteProgress(run, event(sent, i, step + 1, verdict), 1000 * (step + 1));
    assert.equal(records.length, 1);
    applyOutcome(records[0], { verdict, output: event(sent, i, 0, verdict).output });
    assert.equal(run.done, step + 1);
  });
  assert.deepEqual(entries.map((e) => e.status), ["converted", "failed", "converted", "pending"]);
  assert.equal(entries[2].output.path, "C:\\out\\t2.dds");
  assert.equal(fractionDone(run), 1);
  assert.equal(progressText(run, 5000), "4 of 4");
});

test("events that repeat a texture or name none of the batch change nothing", () => {
  const { sent } = batch([512, 512]);
  const run = startConversion(sent, 0);
  assert.equal(noteProgress(run, event(sent, 0, 1, "converted"), 10).length, 1);
  assert.equal(noteProgress(run, event(sent, 0, 1, "converted"), 20).length, 0);
  assert.equal(noteProgress(run, { ...event(sent, 0, 2, "converted"), path: "C:\\other.png" }, 30).length, 0);
  assert.equal(noteProgress(run, null, 40).length, 0);
  assert.equal(run.done, 1);
});

test("the time left follows the work done, at the recent rate", () => {
  const { sent } = batch([2048, 1024, 1024, 1024, 1024]);
  const work = (side) => textureWork({ width: side, height: side }, { width: side, height: side });
  const run = startConversion(sent, 0);
  assert.equal(secondsLeft(run, 5000), null, "nothing converted yet: no estimate");
  // The 2048² one first, at 10 s: the four 1024² ones are left, at the rate of the last 5 s.
  noteProgress(run, event(sent, 0, 1, "converted"), 10000);
  assert.equal(Math.round(secondsLeft(run, 10000)), Math.round((4 * work(1024)) / (work(2048) / 5)));
  assert.equal(progressText(run, 10000), `1 of 5 · ${durationText(secondsLeft(run, 10000))} left`);
  // Later the rate is that of the recent half: what the last textures took.
  noteProgress(run, event(sent, 1, 2, "converted"), 30000);
  const recent = work(1024) / 15;
  assert.equal(Math.round(secondsLeft(run, 30000)), Math.round((3 * work(1024)) / recent));
  // A failed texture ends without work done: the rate does not improve.
  noteProgress(run, event(sent, 2, 3, "failed"), 31000);
  assert.ok(secondsLeft(run, 31000) > 0);
  run.cancelling = true;
  assert.equal(progressText(run, 31000), "3 of 5 · cancelling…");
});

test("durations are read out roughly", () => {
  const table = [[0, "less than 5 s"], [4.9, "less than 5 s"], [12, "about 10 s"], [59, "about 60 s"], [61, "about 1 min"], [150, "about 3 min"], [3600, "about 1 h"], [3900, "about 1 h 5 min"]];
  for (const [seconds, text] of table) assert.equal(durationText(seconds), text, String(seconds));
});

test("a report with reasons and cancelled textures; every texture sent in one list", () => {
  const { entries, sent } = batch([512, 512, 512, 512]);
  entries[2].status = "failed";
  entries[3].status = "converted";
  entries[0].pictures.converted.url = "old";
  const paths = sent.map((r) => r.input.path);
  applyReport(sent, {
    converted: [paths[0]], failed: [paths[1]], skipped: [paths[2]],
    outputs: [{ source: paths[0], output: "C:\\out\\t0.dds", compression: "DXT1 / BC1", mips: "colour" }],
    message: "Converted 1 of 4 textures. 1 failed. · 1 cancelled",
    failures: [{ path: paths[1], reason: "Another texture of this batch already wrote C:\\out\\t.dds." }],
    cancelled: [paths[3]],
  });
  assert.deepEqual(entries.map((e) => e.status), ["converted", "failed", "failed", "converted"], "skipped and cancelled keep theirs");
  assert.deepEqual(entries[0].output, {
    width: 512, height: 512, label: "DXT1 / BC1", fileBytes: 128 + 174776, path: "C:\\out\\t0.dds", mips: "colour",
  });
  assert.equal(entries[0].pictures.converted.url, null, "the new file is rendered afresh");
  assert.equal(entries[1].failure, "Another texture of this batch already wrote C:\\out\\t.dds.");
});

test("a report without the newer keys: failures keep the reason their event gave, or none", () => {
  const { entries, sent } = batch([512, 512]);
  const run = startConversion(sent, 0);
  const [record] = noteProgress(run, event(sent, 0, 1, "failed", { reason: "Could not create temporary folder: disk full" }), 1);
  record.reason = "Could not create temporary folder: disk full";
  applyReport(sent, { converted: [], failed: sent.map((r) => r.input.path), skipped: [], outputs: [], message: "" });
  assert.deepEqual(entries.map((e) => [e.status, e.failure]), [
    ["failed", "Could not create temporary folder: disk full"],
    ["failed", null],
  ]);
  // A later success forgets the reason.
  applyReport(sent, { converted: [sent[0].input.path], failed: [], skipped: [], outputs: [], message: "" });
  assert.deepEqual([entries[0].status, entries[0].failure, entries[0].output], ["converted", null, null]);
});

test("one path sent for two entries (the file changed size) reaches both", () => {
  const a = entry("same_d.png");
  const b = entry("same_d.png");
  const sent = [a, b].map(sentRecord);
  const run = startConversion(sent, 0);
  const records = noteProgress(run, { done: 2, total: 2, path: a.path, verdict: "converted", output: "C:\\o.dds", reason: null }, 5);
  assert.equal(records.length, 2);
  assert.equal(run.done, 2);
});

test("the expected output: format label with the safe default, and an unknown size", () => {
  const unknown = entryFromScan({ path: "C:\\x.dds", name: "x.dds", relativePath: "x.dds", ext: "dds", size: 1, width: null, height: null, hasAlpha: null }, () => null);
  assert.deepEqual(sentRecord(unknown).expected, { width: null, height: null, label: null, fileBytes: null });
  const safe = entry("y_d.png", 4);
  safe.alpha = null;
  assert.equal(sentRecord(safe).expected.label, "DXT5 / BC3 (safe)");
  safe.compression = "bc3";
  assert.equal(sentRecord(safe).expected.label, "DXT5 / BC3");
});

test("the result toast names the folder the files went to", () => {
  const out = (...paths) => ({ outputs: paths.map((output) => ({ source: "s", output, compression: "DXT1 / BC1" })) });
  assert.equal(savedInText(out()), "");
  assert.equal(savedInText(out("C:\\car\\DDS Output\\a.dds", "C:\\car\\DDS Output\\b.dds")), " · Saved in C:\\car\\DDS Output");
  assert.equal(savedInText(out("/home/u/a/DDS Output/a.dds", "/home/u/b/DDS Output/b.dds")), " · Saved in 2 folders");
});
