import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan, textureInput } from "../../../ui/js/model.js";
import { applyReport, sentRecord } from "../../../ui/js/outcomes.js";
import { autoMips, mipsNoteText, wantsMipFacts } from "../../../ui/js/mips.js";

const entry = (name) =>
  entryFromScan({ path: `/mod/${name}`, name, relativePath: name, ext: "png", size: 1, width: 64, height: 64, hasAlpha: false }, () => null);

const facts = {
  diffuse: { mode: "colour", reason: "Colour." },
  normal: { mode: "normal", reason: "Vectors." },
  specular: { mode: "plain", reason: "Data." },
  emissive: { mode: "colour", reason: "Colour." },
  unclassified: { mode: "colour", reason: "Colour." },
};

test("a new entry sends mips auto, and its own choice once made", () => {
  const e = entry("rock_n.png");
  assert.equal(textureInput(e).mips, "auto");
  e.mips = "plain";
  assert.equal(textureInput(e).mips, "plain");
});

test("auto follows the entry's type through the file's facts", () => {
  const e = entry("rock_n.png");
  assert.equal(e.type, "normal");
  assert.equal(autoMips(e), null);
  assert.equal(mipsNoteText(e, true), "Auto: reading the pixels…");
  e.mipFacts = facts;
  assert.equal(mipsNoteText(e, true), "Auto: Normal map. Vectors.");
  e.type = "specular";
  assert.equal(autoMips(e).mode, "plain");
  e.mips = "colour";
  assert.equal(mipsNoteText(e, true), "Chosen for this texture.");
});

test("the facts are asked once, in the desktop program only", () => {
  const e = entry("paint.png");
  assert.equal(wantsMipFacts(e, false), false);
  assert.equal(wantsMipFacts(e, true), true);
  e.mipFactsLoading = true;
  assert.equal(wantsMipFacts(e, true), false);
  e.mipFactsLoading = false;
  e.mipFactsError = true;
  assert.equal(wantsMipFacts(e, true), false);
  assert.equal(mipsNoteText(e, true), "Auto: decided from the type, name and pixels when converted.");
});

test("the report's mode is kept with the output", () => {
  const e = entry("leaves.png");
  const sent = [sentRecord(e)];
  applyReport(sent, {
    converted: [e.path], failed: [], skipped: [],
    outputs: [{ source: e.path, output: "/mod/DDS Output/leaves.dds", compression: "DXT5 / BC3", mips: "cutout" }],
  });
  assert.equal(e.output.mips, "cutout");
  e.mipFacts = facts;
  assert.equal(mipsNoteText(e, true), "Auto: Colour (linear light). Colour. · Last conversion: Cutout (keep coverage).");
});
