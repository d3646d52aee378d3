// The script the shell injects into the page, run in a bare JavaScript context with a
// stand-in for WebKit's message handler: where it defines window.__TEXMINT__, and how
// invoke, convertFileSrc, listen and event delivery behave.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const source = readFileSync(new URL("../../native/app/window/bridge_script.cpp", import.meta.url), "utf8");
const script = source.slice(source.indexOf('R"js(') + 5, source.indexOf(')js"'));

/** Runs the script as if in a document at `href`; `reply` answers each posted message. */
function load(href, { subFrame = false, reply = () => Promise.resolve('{"ok":null}') } = {}) {
  const posted = [];
  const errors = [];
  const window = {};
  window.top = subFrame ? {} : window;
  window.webkit = {
    messageHandlers: {
      texmint: {
        postMessage(message) {
          posted.push(message);
          return reply(message);
        },
      },
    },
  };
  const context = vm.createContext({ window, location: { href }, console: { error: (e) => errors.push(e) } });
  vm.runInContext(script, context);
  return { window, posted, errors };
}

test("the global exists only in the top frame of texmint://app/", () => {
  for (const href of ["https://example.com/", "file:///tmp/a.html", "texmint://other/index.html", "about:blank"]) {
    assert.equal(load(href).window.__TEXMINT__, undefined, href);
  }
  assert.equal(load("texmint://app/index.html", { subFrame: true }).window.__TEXMINT__, undefined);
  const { window } = load("texmint://app/index.html");
  assert.equal(Object.keys(window.__TEXMINT__).sort().join(), "convertFileSrc,invoke,listen");
  assert.ok(Object.isFrozen(window.__TEXMINT__));
  assert.throws(() => {
    "use strict";
    window.__TEXMINT__ = {};
  });
});

test("invoke posts the command with its arguments and settles with the answer", async () => {
  const answers = {
    good: '{"ok":[1,2]}',
    bad: '{"error":"The operation \\"window|close\\" is not allowed for window \\"main\\"."}',
  };
  const { window, posted } = load("texmint://app/", {
    reply: (message) => Promise.resolve(answers[JSON.parse(message).cmd]),
  });
  // Values made in the script's own realm are compared by their JSON form.
  assert.equal(JSON.stringify(await window.__TEXMINT__.invoke("good", { paths: ["/a"] })), "[1,2]");
  await assert.rejects(window.__TEXMINT__.invoke("bad"), (error) => {
    assert.equal(error, 'The operation "window|close" is not allowed for window "main".');
    return true;
  });
  assert.deepEqual(posted.map((text) => JSON.parse(text)), [
    { cmd: "good", args: { paths: ["/a"] } },
    { cmd: "bad", args: {} },
  ]);
});

test("invoke rejects with a string when the call cannot be sent or answered", async () => {
  const { window } = load("texmint://app/", { reply: () => Promise.reject(new Error("gone")) });
  await assert.rejects(window.__TEXMINT__.invoke("scan_paths", { paths: [] }), (error) => error === "gone");
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(window.__TEXMINT__.invoke("scan_paths", cyclic), (error) => typeof error === "string");
});

test("convertFileSrc encodes the whole path", () => {
  const { window } = load("texmint://app/");
  assert.equal(window.__TEXMINT__.convertFileSrc("/a b/c#d?.png"), "asset://localhost/%2Fa%20b%2Fc%23d%3F.png");
  assert.equal(window.__TEXMINT__.convertFileSrc("/é/ü.png"), "asset://localhost/%2F%C3%A9%2F%C3%BC.png");
});

test("listen delivers payloads until unsubscribed, past a failing handler", async () => {
  const { window, errors } = load("texmint://app/");
  const seen = [];
  await window.__TEXMINT__.listen("drag-drop", () => {
    throw new Error("page bug");
  });
  const stop = await window.__TEXMINT__.listen("drag-drop", (payload) => seen.push(payload.paths));
  await window.__TEXMINT__.listen("drag-enter", () => seen.push("enter"));
  window.__TEXMINT_EVENT__("drag-drop", { paths: ["/x"] });
  stop();
  window.__TEXMINT_EVENT__("drag-drop", { paths: ["/y"] });
  window.__TEXMINT_EVENT__("drag-enter", {});
  assert.equal(JSON.stringify(seen), '[["/x"],"enter"]');
  assert.equal(errors.length, 2);
  await assert.rejects(window.__TEXMINT__.listen("drag-drop", "not a function"));
});
