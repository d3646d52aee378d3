// The time left against recorded conversions: the trace of every convert-progress event of
// a real batch in the window (bench/page/trace.sh records them), replayed through the page's
// own bookkeeping.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { entryFromScan } from "../../../ui/js/model.js";
import { sentRecord } from "../../../ui/js/outcomes.js";
import { fractionDone, noteProgress, progressText, secondsLeft, startConversion } from "../../../ui/js/progress.js";

const trace = (name) => JSON.parse(readFileSync(new URL(`fixtures/progress-trace-${name}.json`, import.meta.url)));

function replay({ textures, events, ended }) {
  const sent = textures.map((t) => {
    const entry = entryFromScan(
      { path: t.name, name: t.name, relativePath: t.name, ext: "png", size: 1, width: t.width, height: t.height, hasAlpha: t.alpha },
      () => null,
    );
    entry.resolution = t.resolution;
    return sentRecord(entry);
  });
  const run = startConversion(sent, 0);
  const points = [];
  events.forEach((event, i) => {
    noteProgress(run, { ...event, done: i + 1, total: textures.length }, event.at);
    points.push({ share: run.done / run.total, left: secondsLeft(run, event.at) * 1000, truth: ended - event.at, at: event.at });
  });
  return { run, points };
}

for (const name of ["resized", "kept"]) {
  test(`the time left is within a quarter of the truth once a fifth is done (${name})`, () => {
    const t = trace(name);
    const { run, points } = replay(t);
    assert.equal(fractionDone(run), 1);
    // What is left near the very end is shown as "less than 5 s"; before that the estimate
    // must hold, at every texture's end.
    const judged = points.filter((p) => p.share >= 0.2 && p.truth >= Math.max(1000, t.ended * 0.1));
    assert.ok(judged.length >= 50, `${judged.length} points judged`);
    for (const p of judged) {
      const error = Math.abs(p.left - p.truth) / p.truth;
      assert.ok(error <= 0.25, `at ${p.at} ms (${(p.share * 100).toFixed(0)} % done): ${Math.round(p.left)} ms left said, ${p.truth} ms true`);
    }
  });
}

test("the bar and the text count the same: textures ended", () => {
  const t = trace("kept");
  const { run } = replay({ ...t, events: t.events.slice(0, 140) });
  assert.equal(fractionDone(run), 140 / t.textures.length);
  assert.match(progressText(run, t.events[139].at), new RegExp(`^140 of ${t.textures.length} · `));
});
