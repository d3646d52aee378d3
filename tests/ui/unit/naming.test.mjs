import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { detectTypeFromName, stemOf } from "../../../ui/js/naming.js";

// name, type: the table native/convert/type_from_name.cpp answers too (the command line's guess).
const cases = JSON.parse(readFileSync(new URL("../../support/type_name_cases.json", import.meta.url), "utf8"));

test("the type comes from delimited tokens of the stem", async (t) => {
  for (const [name, type] of cases) {
    await t.test(JSON.stringify(name), () => {
      const confidence = type === "unclassified" ? "none" : "high";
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
