import { test } from "node:test";
import assert from "node:assert/strict";
import { detectTypeFromName, stemOf } from "../../../ui/js/naming.js";

const cases = [
  // name, type, confidence
  ["rock_n.png", "normal", "high"],
  ["Rock Normal.tga", "normal", "high"],
  ["ROCK_NRM.PNG", "normal", "high"],
  ["n.png", "normal", "high"],
  ["car_diffuse_normal.png", "normal", "high"],
  ["x_s_n.png", "normal", "high"],
  ["door_glow_spec.png", "specular", "high"],
  ["body_col.png", "diffuse", "high"],
  ["paint-colour.jpg", "diffuse", "high"],
  ["glass_s.dds", "specular", "high"],
  ["wall n.png", "unclassified", "none"],
  ["mynormal.png", "unclassified", "none"],
  ["logo.png", "unclassified", "none"],
  [".png", "unclassified", "none"],
  ["brick_normal_map.png", "normal", "high"],
  ["tile.norm.dds", "normal", "high"],
  ["metal gloss.png", "specular", "high"],
  ["lamp-illum.bmp", "emissive", "high"],
  ["sign_emit.png", "emissive", "high"],
  ["car_albedo.jpg", "diffuse", "high"],
  ["car_BaseColor.png", "diffuse", "high"],
  ["car_base_color.png", "diffuse", "high"],
  ["wood_d.png", "diffuse", "high"],
  ["wood d.png", "unclassified", "none"],
  ["wood s.png", "unclassified", "none"],
  ["colorful.png", "unclassified", "none"],
  ["specs_col.png", "diffuse", "high"],
  ["glow\tbox.png", "emissive", "high"],
  ["a.n.png", "normal", "high"],
  ["spec", "specular", "high"],
];

test("the type comes from delimited tokens of the stem", async (t) => {
  for (const [name, type, confidence] of cases) {
    await t.test(JSON.stringify(name), () => {
      assert.deepEqual(detectTypeFromName(name), { type, confidence });
    });
  }
});

test("the stem drops only the last extension", () => {
  assert.equal(stemOf("a.b.png"), "a.b");
  assert.equal(stemOf(".png"), "");
  assert.equal(stemOf("noext"), "noext");
  assert.equal(stemOf("trailing."), "trailing.");
});
