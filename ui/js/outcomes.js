// What a conversion did to the entries that were sent: the verdict of each
// texture (from the progress events as they come, then from the report) and
// the facts of the DDS file it wrote.

import { DDS_HEADER_BYTES, entryCost } from "./costs.js";
import { resolvedAlpha } from "./model.js";
import { plannedInput } from "./outputs.js";

const FORMAT_LABELS = { bc1: "DXT1 / BC1", bc3: "DXT5 / BC3" };

/**
 * What is sent for one entry, with the output it should give: the
 * `TextureInput` and the expected { width, height, label, fileBytes }.
 */
export function sentRecord(entry) {
  const cost = entryCost(entry);
  const safe = entry.compression === "auto" && resolvedAlpha(entry) === null;
  const label = cost ? FORMAT_LABELS[cost.format] + (safe ? " (safe)" : "") : null;
  return {
    entry,
    input: plannedInput(entry),
    expected: {
      width: cost?.width ?? null,
      height: cost?.height ?? null,
      label,
      fileBytes: cost ? DDS_HEADER_BYTES + cost.bytes : null,
    },
  };
}

/**
 * Folds one texture's outcome into its entry: `verdict` "converted",
 * "failed", "skipped" or "cancelled"; `output` the DDS path; `label` the
 * compression label when known; `reason` why it failed.
 */
export function applyOutcome(sent, { verdict, output = null, label = null, reason = null, mips = null, texture = null }) {
  const { entry, expected } = sent;
  if (verdict === "converted") {
    entry.status = "converted";
    entry.failure = null;
    // The engine read it after all.
    entry.unreadable = null;
    if (output) {
      const same = entry.output?.path === output;
      const before = same ? entry.output.texture : null;
      entry.output = { ...expected, label: label ?? expected.label, path: output, mips: mips ?? entry.output?.mips ?? null };
      // Packed into a dictionary: the texture's name in it.
      const packed = texture ?? before;
      if (packed) entry.output.texture = packed;
      // The new file is rendered afresh when its tab is next shown.
      if (!same) entry.pictures.converted.url = null;
    }
  } else if (verdict === "failed") {
    entry.status = "failed";
    entry.failure = reason ?? null;
  }
}

/** Groups sent records by the path they were sent with (one path may stand for two entries). */
export function byPath(sent) {
  const map = new Map();
  for (const record of sent) {
    const list = map.get(record.input.path) ?? [];
    list.push(record);
    map.set(record.input.path, list);
  }
  return map;
}

/**
 * Applies a `ConvertReport` to the entries that were sent. The keys
 * `failures` and `cancelled` may be missing (an older shell); a failure
 * without a reason in the report keeps the one its progress event gave.
 */
export function applyReport(sent, report) {
  const paths = byPath(sent);
  const outputs = new Map((report.outputs ?? []).map((o) => [o.source, o]));
  const reasons = new Map((report.failures ?? []).map((f) => [f.path, f.reason]));
  for (const path of report.converted ?? []) {
    const output = outputs.get(path);
    for (const record of paths.get(path) ?? []) {
      applyOutcome(record, {
        verdict: "converted", output: output?.output ?? null, label: output?.compression ?? null, mips: output?.mips ?? null,
        texture: output?.texture ?? null,
      });
    }
  }
  for (const path of report.failed ?? []) {
    for (const record of paths.get(path) ?? []) {
      applyOutcome(record, { verdict: "failed", reason: reasons.get(path) ?? record.reason ?? null });
    }
  }
}
