// A running conversion as the page follows it: how many textures have ended
// out of how many (the bar and the text count the same), and the time left,
// estimated from the work done so far: the pixels each finished texture cost
// to read and to encode, not the textures counted.

/**
 * What converting one texture costs, in pixel-sized units: its source read
 * (a quarter of a unit a pixel), its levels made and encoded at the size it is
 * written at (two units a pixel), and a start of its own (the engine's run)
 * worth 128 K pixels. The weights come from recorded conversions
 * (tests/ui/unit/fixtures, bench/page/trace.sh): with them the estimate stays
 * within a quarter of the time that was really left.
 */
export function textureWork(source, target) {
  return TEXTURE_START + 0.25 * source.width * source.height + 2 * target.width * target.height;
}

const TEXTURE_START = 128 * 1024;

/**
 * The rate is that of the recent half of the conversion: the driver converts
 * the largest textures first, and what a unit of work takes changes as the
 * small ones (where a texture's start weighs most) follow.
 */
const RECENT_SHARE = 0.5;

const knownSize = (w, h) => w > 0 && h > 0;

/** The work of each sent record; unknown sizes count as the average of the known ones. */
function workOf(sent) {
  const known = sent.map(({ entry, expected }) => {
    if (!knownSize(entry.w, entry.h)) return null;
    const target = knownSize(expected?.width, expected?.height) ? { width: expected.width, height: expected.height } : { width: entry.w, height: entry.h };
    return textureWork({ width: entry.w, height: entry.h }, target);
  });
  const sizes = known.filter((n) => n !== null);
  const average = sizes.length ? sizes.reduce((a, b) => a + b, 0) / sizes.length : 1;
  return known.map((n) => n ?? average);
}

/** A new conversion of `sent` records (see outcomes.js), started at `now` (ms). */
export function startConversion(sent, now) {
  const work = workOf(sent);
  const byPath = new Map();
  sent.forEach((record, i) => {
    const slot = byPath.get(record.input.path) ?? { records: [], work: 0, ended: false };
    slot.records.push(record);
    slot.work += work[i];
    byPath.set(record.input.path, slot);
  });
  return {
    sent,
    byPath,
    total: sent.length,
    done: 0,
    startedAt: now,
    workTotal: work.reduce((a, b) => a + b, 0),
    workEnded: 0,
    workConverted: 0,
    /** [time, work converted by then] after each texture converted. */
    history: [],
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
  conversion.workEnded += slot.work;
  if (event.verdict === "converted") {
    conversion.workConverted += slot.work;
    conversion.history.push([now, conversion.workConverted]);
  }
  conversion.lastAt = now;
  return slot.records;
}

/** The work converted by `time`, from the history of the conversion. */
function convertedBy(conversion, time) {
  let work = 0;
  for (const [at, total] of conversion.history) {
    if (at > time) break;
    work = total;
  }
  return work;
}

/**
 * Seconds left: the work left at the rate of the recent half of the
 * conversion (of all of it while the recent half converted nothing); null
 * before anything converted.
 */
export function secondsLeft(conversion, now) {
  const elapsed = now - conversion.startedAt;
  if (conversion.workConverted <= 0 || elapsed <= 0) return null;
  const from = now - elapsed * RECENT_SHARE;
  const recent = conversion.workConverted - convertedBy(conversion, from);
  const rate = recent > 0 ? recent / (now - from) : conversion.workConverted / elapsed;
  const left = conversion.workTotal - conversion.workEnded;
  return Math.max(0, left / rate / 1000);
}

/** Share of the textures that have ended, 0 to 1: what the bar shows, as the text counts them. */
export function fractionDone(conversion) {
  if (conversion.total === 0) return 1;
  return Math.min(1, conversion.done / conversion.total);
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
