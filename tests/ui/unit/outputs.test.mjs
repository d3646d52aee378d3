import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan, entryState } from "../../../ui/js/model.js";
import {
  applyPlan, convertOptions, foldResults, isUpToDate, keepsFolders, plannedInput, sharesNames, takeExistingResult,
} from "../../../ui/js/outputs.js";
import { convertTaken } from "../../../ui/js/taken.js";
import { copyNote, statusBadge } from "../../../ui/js/texts.js";

const record = (path, relativePath = path.split("/").slice(-2).join("/")) => {
  const name = path.split("/").pop();
  return { path, name, relativePath, ext: name.split(".").pop().toLowerCase(), size: 10, width: 64, height: 64, hasAlpha: false };
};
const entry = (path, relativePath) => entryFromScan(record(path, relativePath), () => null);

test("the folder structure is kept by default when two textures share a name", () => {
  const peds = [entry("/r/peds/mp_m/jbib_diff_000.png"), entry("/r/peds/mp_f/JBIB_DIFF_000.dds"), entry("/r/hud/logo.png")];
  assert.equal(sharesNames(peds), true, "the same name in any letter case and format");
  assert.equal(sharesNames([peds[0], peds[2]]), false);
  const state = { files: peds, keepFolders: null, outputMode: "custom", existingMode: "rename", customOutputDir: "/out" };
  assert.equal(keepsFolders(state), true);
  assert.deepEqual(convertOptions(state), { outputMode: "custom", existingMode: "rename", customOutputDir: "/out", keepFolders: true });
  // The user's choice stands; beside the sources the key says nothing.
  assert.equal(convertOptions({ ...state, keepFolders: false }).keepFolders, false);
  assert.equal(convertOptions({ ...state, outputMode: "dds-folder" }).keepFolders, false);
  assert.equal(plannedInput(peds[0]).relativePath, "mp_m/jbib_diff_000.png");
});

test("a DDS beside a source of the same name is its result, unless it was dropped by itself", () => {
  const records = [
    record("/r/hud/logo.png"), record("/r/hud/logo.dds"), record("/r/hud/arrow.dds"),
    record("/r/car/body.PNG"), record("/r/car/Body.dds"), record("/r/car/paint.dds"),
  ];
  const held = [entry("/r/car/paint.tga")];
  const { kept, results } = foldResults(records, held, ["/r"]);
  assert.deepEqual(kept.map((r) => r.path), ["/r/hud/logo.png", "/r/hud/arrow.dds", "/r/car/body.PNG"]);
  assert.deepEqual([...results].map(([source, dds]) => [source, dds.path]), [
    ["/r/hud/logo.png", "/r/hud/logo.dds"], ["/r/car/body.PNG", "/r/car/Body.dds"], ["/r/car/paint.tga", "/r/car/paint.dds"],
  ]);
  // Dropped on its own, a DDS is a texture to convert like any other.
  assert.deepEqual(foldResults(records, held, ["/r", "/r/hud/logo.dds"]).kept.map((r) => r.path).slice(0, 2), ["/r/hud/logo.png", "/r/hud/logo.dds"]);
  const logo = entry("/r/hud/logo.png");
  takeExistingResult(logo, results.get("/r/hud/logo.png"));
  assert.deepEqual([logo.output.path, logo.output.existing, logo.status], ["/r/hud/logo.dds", true, "pending"]);
});

test("up to date as planned, until the texture's own settings change; Convert leaves it out unless selected", () => {
  const [a, b] = [entry("/r/hud/a.png"), entry("/r/hud/b.png")];
  applyPlan(a, { path: a.path, target: "/r/hud/DDS Output/a.dds", exists: true, upToDate: true, writes: null, problem: null });
  applyPlan(b, { path: "/elsewhere.png", upToDate: true });
  assert.deepEqual([isUpToDate(a), isUpToDate(b)], [true, false], "a record of another path is not taken");
  assert.equal(entryState(a), "uptodate");
  assert.deepEqual(statusBadge(a), { text: "Up to date", tone: "good" });
  const state = { files: [a, b], selected: new Set() };
  assert.deepEqual(convertTaken(state).entries, [b]);
  assert.equal(convertTaken(state).upToDate, 1);
  state.selected.add(a.id);
  assert.deepEqual(convertTaken(state).entries, [a], "selected, it converts again");
  a.resolution = "1024";
  assert.equal(isUpToDate(a), false, "a new size wants a new result");
  // A result older than its source, under "Create a Copy": the row says a numbered copy would be written.
  applyPlan(b, { path: b.path, target: "/r/hud/DDS Output/b.dds", exists: true, upToDate: false, writes: "/r/hud/DDS Output/b_1.dds", problem: null });
  assert.equal(copyNote(b), "writes b_1.dds (b.dds is taken)");
  applyPlan(b, { path: b.path, target: "C:\\out\\b.dds", exists: false, upToDate: false, writes: "C:\\out\\b.dds", problem: null });
  assert.equal(copyNote(b), null);
});
