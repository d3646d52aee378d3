import { test } from "node:test";
import assert from "node:assert/strict";
import { entryFromScan } from "../../../ui/js/model.js";
import { groupId, groupingOf, itemEntries, tableItems } from "../../../ui/js/groups.js";
import { folderHeader, graphicsText, groupCountText } from "../../../ui/js/groupRows.js";

const entry = (path, relativePath) =>
  entryFromScan({ path, name: path.split("/").pop(), relativePath, ext: "png", size: 1, width: 4, height: 4, hasAlpha: false }, () => null);

// Two peds with the same names, a HUD folder and a car, in walk order.
const batch = [
  entry("/mods/res/peds/mp_m/jbib_diff_000_a_uni.png", "peds/mp_m/jbib_diff_000_a_uni.png"),
  entry("/mods/res/hud/logo.png", "hud/logo.png"),
  entry("/mods/res/peds/mp_f/jbib_diff_000_a_uni.png", "peds/mp_f/jbib_diff_000_a_uni.png"),
  entry("/mods/res/peds/mp_m/lowr_diff_000_a_uni.png", "peds/mp_m/lowr_diff_000_a_uni.png"),
  entry("/mods/res/car10/body.png", "car10/body.png"),
  entry("/mods/res/car9/body.png", "car9/body.png"),
];

test("grouping is by folder when the batch spans several folders, unless the user chose", () => {
  const table = [["auto", 1, null], ["auto", 2, "folder"], ["folder", 1, "folder"], ["none", 5, null]];
  for (const [choice, folders, grouping] of table) assert.equal(groupingOf(choice, folders), grouping, `${choice} ${folders}`);
});

test("items: a header before each folder's rows, folders in reading order, rows in listed order", () => {
  const items = tableItems(batch, "folder");
  const shape = items.map((item) => (item.type === "group" ? `# ${item.label} (${item.listed})` : item.entry.relativePath));
  assert.deepEqual(shape, [
    "# res/car9 (1)", "car9/body.png",
    "# res/car10 (1)", "car10/body.png",
    "# res/hud (1)", "hud/logo.png",
    "# res/peds/mp_f (1)", "peds/mp_f/jbib_diff_000_a_uni.png",
    "# res/peds/mp_m (2)", "peds/mp_m/jbib_diff_000_a_uni.png", "peds/mp_m/lowr_diff_000_a_uni.png",
  ]);
  assert.equal(items[0].id, groupId("folder", "/mods/res/car9"));
  // Without a grouping, the rows alone; a folded group keeps only its header.
  assert.deepEqual(tableItems(batch, null).map((item) => item.id), batch.map((e) => e.id));
  const folded = tableItems(batch, "folder", new Set([groupId("folder", "/mods/res/peds/mp_m")]));
  assert.deepEqual(folded.slice(-1).map((item) => [item.type, item.collapsed]), [["group", true]]);
  assert.equal(itemEntries(folded).length, batch.length - 2);
});

test("a folder's header: count, data, graphics size against 16 MiB, and Fit only when over", () => {
  assert.equal(groupCountText(12, 12), "12 textures");
  assert.equal(groupCountText(1, 1), "1 texture");
  assert.equal(groupCountText(3, 12), "3 of 12 shown");
  assert.equal(graphicsText(14 * 1024 * 1024, false), "14.0 MiB of 16 MiB");
  assert.equal(graphicsText(24 * 1024 * 1024, true), "24.0 MiB, over 16 MiB");
  const item = { kind: "folder", key: "/m/a<b>", label: "a<b>", listed: 2 };
  const facts = (graphicsBytes, over) => ({ folders: new Map([["/m/a<b>", { textures: 5, bytes: 2048, graphicsBytes, over }]]) });
  const within = folderHeader(item, facts(8 * 1024 * 1024, false));
  assert.match(within, /2 of 5 shown · 2\.0 KiB/);
  assert.match(within, /style="width: 50\.0%"/);
  assert.match(within, /a&lt;b&gt;/);
  assert.doesNotMatch(within, /Fit under 16 MiB/);
  const over = folderHeader(item, facts(40 * 1024 * 1024, true));
  assert.match(over, /style="width: 100\.0%"/);
  assert.match(over, /data-fit="\/m\/a&lt;b&gt;"[^>]*>Fit under 16 MiB</);
});
