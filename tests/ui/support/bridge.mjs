// A scripted desktop bridge for the page: installed before the page's own
// scripts, it answers commands from queued answers and records every call.
// Answers: { value } fulfils, { error } rejects with that text, { hold: true }
// waits until the test settles it with window.__mock.settle(index, answer).

export function installBridge({ assetBase }) {
  const calls = [];
  const queues = {};
  const held = [];
  const listeners = {};
  const settleWith = (answer, resolve, reject) =>
    "error" in answer ? reject(answer.error) : resolve(answer.value ?? null);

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
      if (!queue || queue.length === 0) return Promise.reject(`No answer queued for ${cmd}.`);
      const answer = queue.shift();
      return new Promise((resolve, reject) => {
        if (answer.hold) held.push({ index, cmd, resolve, reject, done: false });
        else setTimeout(() => settleWith(answer, resolve, reject), 0);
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
