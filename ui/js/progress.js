// A running conversion as the page follows it: how many textures have ended
// out of how many, and the time left, estimated from the pixels done.

/** Pixels a texture costs to convert: its source size, or the average of the known ones. */
function pixelsOf(entries) {
  const known = entries.map((e) => (e.w > 0 && e.h > 0 ? e.w * e.h : null));
  const sizes = known.filter((n) => n !== null);
  const average = sizes.length ? sizes.reduce((a, b) => a + b, 0) / sizes.length : 1;
  return known.map((n) => n ?? average);
}

/** A new conversion of `sent` records (see outcomes.js), started at `now` (ms). */
export function startConversion(sent, now) {
  const pixels = pixelsOf(sent.map((record) => record.entry));
  const byPath = new Map();
  sent.forEach((record, i) => {
    const slot = byPath.get(record.input.path) ?? { records: [], pixels: 0, ended: false };
    slot.records.push(record);
    slot.pixels += pixels[i];
    byPath.set(record.input.path, slot);
  });
  return {
    sent,
    byPath,
    total: sent.length,
    done: 0,
    startedAt: now,
    pixelsTotal: pixels.reduce((a, b) => a + b, 0),
    pixelsEnded: 0,
    pixelsConverted: 0,
    lastAt: now,
    cancelling: false,
  };
}

/**
 * Takes one `convert-progress` event; answers the records it concerns (none
 * when it belongs to no texture of this conversion or repeats one).
 */
export function noteProgress(conversion, event, now) {
  const slot = conversion.byPath.get(event?.path);
  if (!slot || slot.ended) return [];
  slot.ended = true;
  conversion.done = Math.min(conversion.total, Math.max(conversion.done + slot.records.length, Number(event.done) || 0));
  conversion.pixelsEnded += slot.pixels;
  if (event.verdict === "converted") conversion.pixelsConverted += slot.pixels;
  conversion.lastAt = now;
  return slot.records;
}

/** Seconds left, from the rate at which pixels were converted so far; null before anything converted. */
export function secondsLeft(conversion, now) {
  const elapsed = (now - conversion.startedAt) / 1000;
  if (conversion.pixelsConverted <= 0 || elapsed <= 0) return null;
  const rate = conversion.pixelsConverted / elapsed;
  const left = conversion.pixelsTotal - conversion.pixelsEnded;
  return Math.max(0, left / rate);
}

/** Share of the work done, 0 to 1, by pixels. */
export function fractionDone(conversion) {
  if (conversion.total === 0) return 1;
  if (conversion.pixelsTotal <= 0) return conversion.done / conversion.total;
  return Math.min(1, conversion.pixelsEnded / conversion.pixelsTotal);
}

/** "about 40 s", "about 3 min", "about 1 h 5 min"; "less than 5 s" near the end. */
export function durationText(seconds) {
  if (seconds < 5) return "less than 5 s";
  if (seconds < 60) return `about ${Math.round(seconds / 5) * 5} s`;
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `about ${minutes} min`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest ? `about ${hours} h ${rest} min` : `about ${hours} h`;
}

/** "3 of 40 · about 2 min left", or "3 of 40" before an estimate exists. */
export function progressText(conversion, now) {
  const counted = `${conversion.done} of ${conversion.total}`;
  if (conversion.cancelling) return `${counted} · cancelling…`;
  const seconds = conversion.done < conversion.total ? secondsLeft(conversion, now) : null;
  return seconds === null ? counted : `${counted} · ${durationText(seconds)} left`;
}
