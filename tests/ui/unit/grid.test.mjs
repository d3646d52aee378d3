import { test } from "node:test";
import assert from "node:assert/strict";
import { cursorIndex, gridKey, movedTo } from "../../../ui/js/grid.js";

test("where the keys move the cursor", () => {
  // key, from, to (10 items, a page of 4)
  const table = [
    ["ArrowDown", -1, 0], ["ArrowDown", 3, 4], ["ArrowDown", 9, 9], ["ArrowUp", 0, 0], ["ArrowUp", -1, 0],
    ["Home", 6, 0], ["End", 2, 9], ["PageDown", 2, 6], ["PageDown", 8, 9], ["PageUp", 5, 1], ["PageUp", 2, 0],
    ["Enter", 4, 4],
  ];
  for (const [key, from, to] of table) assert.equal(movedTo(key, from, 10, 4), to, `${key} from ${from}`);
  assert.equal(movedTo("ArrowDown", -1, 0, 4), -1, "nothing to move to");
});

test("the grid's keys: moving, ticking, folding and opening", () => {
  const items = [
    { type: "group", id: "g1", collapsed: false },
    { type: "entry", id: "a" },
    { type: "entry", id: "b" },
  ];
  const done = [];
  const state = { cursor: null, active: "a" };
  const actions = {
    activate: (id) => done.push(["activate", id]),
    toggleCheck: (id) => done.push(["check", id]),
    toggleGroup: (id) => done.push(["fold", id]),
    openInInspector: (id) => done.push(["open", id]),
    reveal: (i) => done.push(["reveal", i]),
    pageRows: () => 5,
    refresh: () => done.push(["refresh"]),
  };
  assert.equal(cursorIndex(items, state), 1, "the active texture, before any key");
  assert.equal(gridKey("ArrowDown", items, state, actions), true);
  assert.deepEqual(done.splice(0), [["reveal", 2], ["activate", "b"]]);
  assert.equal(gridKey(" ", items, state, actions), true);
  assert.equal(gridKey("Enter", items, state, actions), true);
  assert.deepEqual(done.splice(0), [["check", "b"], ["open", "b"]]);
  assert.equal(gridKey("ArrowDown", items, state, actions), true, "at the end the key is still the grid's");
  assert.deepEqual(done.splice(0), []);
  // A group's header holds the cursor without changing the texture in the inspector.
  gridKey("Home", items, state, actions);
  assert.deepEqual(done.splice(0), [["reveal", 0], ["refresh"]]);
  assert.equal(state.cursor, "g1");
  for (const key of ["ArrowLeft", " ", "Enter"]) gridKey(key, items, state, actions);
  assert.deepEqual(done.splice(0), [["fold", "g1"], ["fold", "g1"], ["fold", "g1"]]);
  assert.equal(gridKey("ArrowRight", items, state, actions), false, "an open group has nothing to unfold");
  assert.equal(gridKey("x", items, state, actions), false);
});

test("a dictionary's texture under the keys goes to the inspector; it has no check box", () => {
  const items = [
    { type: "group", id: "group:ytd:/m/car.ytd", collapsed: false },
    { type: "markup", id: "ytd:t1" },
    { type: "entry", id: "a" },
  ];
  const done = [];
  const state = { cursor: "group:ytd:/m/car.ytd", active: "a" };
  const actions = {
    activate: (id) => done.push(["activate", id]),
    show: (id) => done.push(["show", id]),
    toggleCheck: (id) => done.push(["check", id]),
    toggleGroup: (id) => done.push(["fold", id]),
    openInInspector: (id) => done.push(["open", id]),
    reveal: (i) => done.push(["reveal", i]),
    pageRows: () => 5,
    refresh: () => done.push(["refresh"]),
  };
  gridKey("ArrowDown", items, state, actions);
  assert.deepEqual(done.splice(0), [["reveal", 1], ["show", "ytd:t1"]]);
  assert.equal(gridKey(" ", items, state, actions), false);
  assert.equal(gridKey("Enter", items, state, actions), true);
  assert.deepEqual(done.splice(0), [["show", "ytd:t1"]]);
});
