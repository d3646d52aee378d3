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

/** Runs the script as WebView2 would: no WebKit handler, web messages both ways. */
function loadInWebView2(href) {
  const posted = [];
  const listeners = [];
  const window = { chrome: { webview: {
    postMessage: (text) => posted.push(text),
    addEventListener: (type, listener) => { if (type === "message") listeners.push(listener); },
  } } };
  window.top = window;
  const context = vm.createContext({ window, location: { href }, console });
  vm.runInContext(script, context);
  // What PostWebMessageAsJson delivers: the parsed JSON as the event's data.
  const send = (json) => listeners.forEach((listener) => listener({ data: JSON.parse(json) }));
  return { window, posted, send };
}

test("under WebView2 calls carry an id and settle with the answer of that id, in any order", async () => {
  const { window, posted, send } = loadInWebView2("texmint://app/index.html");
  const first = window.__TEXMINT__.invoke("scan_paths", { paths: ["C:\\mods"] });
  const second = window.__TEXMINT__.invoke("window|close");
  assert.deepEqual(posted.map((text) => JSON.parse(text)), [
    { id: 1, cmd: "scan_paths", args: { paths: ["C:\\mods"] } },
    { id: 2, cmd: "window|close", args: {} },
  ]);
  send(JSON.stringify({ id: 2, answer: '{"error":"refused"}' }));
  send(JSON.stringify({ id: 99, answer: '{"ok":"nobody asked"}' }));
  send(JSON.stringify({ id: 1, answer: '{"ok":[]}' }));
  send(JSON.stringify({ id: 1, answer: '{"ok":"a second answer is ignored"}' }));
  assert.equal(JSON.stringify(await first), "[]");
  await assert.rejects(second, (error) => error === "refused");
});

test("under WebView2 events arrive as messages and reach the listeners", async () => {
  const { window, send } = loadInWebView2("texmint://app/");
  const seen = [];
  await window.__TEXMINT__.listen("convert-progress", (payload) => seen.push(payload.done));
  send('{"event":"convert-progress","payload":{"done":3,"total":4}}');
  send('"not an object"');
  assert.deepEqual(seen, [3]);
  assert.equal(loadInWebView2("https://example.com/").window.__TEXMINT__, undefined);
});
