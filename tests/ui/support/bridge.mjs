// A scripted desktop bridge for the page: installed before the page's own
// scripts, it answers commands from queued answers and records every call.
// Answers: { value } fulfils, { error } rejects with that text, { hold: true }
// waits until the test settles it with window.__mock.settle(index, answer).
// Without a queued answer, `generate_thumbnail` answers from `thumbnails`
// (path → PNG path), else fails with `thumbnailErrors` (path → error text) or
// as a missing file, and `inspect_textures` from `pixels` (path → hasAlpha;
// others unknown) and, when asked for, `mips` (path → what auto makes of it
// by type), both after `delayMs`; `plan_outputs` plans every file as new,
// those in `upToDate` (paths) as up to date in their "DDS Output" folders.

export function installBridge({ assetBase, thumbnails = {}, thumbnailErrors = {}, pixels = {}, mips = {}, upToDate = [], delayMs = 0 }) {
  const calls = [];
  const queues = {};
  const held = [];
  const listeners = {};
  const settleWith = (answer, resolve, reject) =>
    "error" in answer ? reject(answer.error) : resolve(answer.value ?? null);
  const standing = {
    generate_thumbnail: ({ path }) =>
      path in thumbnails ? { value: thumbnails[path] } : { error: thumbnailErrors[path] ?? "Texture file was not found." },
    plan_outputs: ({ files, options }) => ({
      value: files.map(({ path }) => {
        const fresh = options.outputMode === "dds-folder" && upToDate.includes(path);
        const target = path.replace(/\.[^.\\/]+$/, ".dds");
        return { path, target, exists: fresh, upToDate: fresh, writes: fresh ? null : target, problem: null };
      }),
    }),
    inspect_textures: ({ paths, mips: asked }) => ({
      value: paths.map((path) => ({
        path, width: null, height: null, hasAlpha: pixels[path] ?? null, mips: asked ? mips[path] ?? null : null,
      })),
    }),
  };

  window.__mock = {
    calls,
    held,
    queue(cmd, ...answers) {
      (queues[cmd] ??= []).push(...answers);
    },
    emit(event, payload) {
      for (const handler of listeners[event] ?? []) handler(payload);
    },
    settle(index, answer) {
      const call = held.find((h) => h.index === index && !h.done);
      call.done = true;
      settleWith(answer, call.resolve, call.reject);
    },
    listening: () => Object.keys(listeners).sort(),
  };

  window.__TEXMINT__ = {
    invoke(cmd, args) {
      const index = calls.length;
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
      const queue = queues[cmd];
      let answer;
      if (queue && queue.length > 0) answer = queue.shift();
      else if (standing[cmd]) answer = standing[cmd](args ?? {});
      else return Promise.reject(`No answer queued for ${cmd}.`);
      return new Promise((resolve, reject) => {
        if (answer.hold) held.push({ index, cmd, resolve, reject, done: false });
        else setTimeout(() => settleWith(answer, resolve, reject), delayMs);
      });
    },
    convertFileSrc: (path) => assetBase + encodeURIComponent(path),
    listen(event, handler) {
      (listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {
        listeners[event] = listeners[event].filter((h) => h !== handler);
      });
    },
  };
}
