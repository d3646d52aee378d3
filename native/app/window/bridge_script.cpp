#include "app/window/bridge_script.h"

namespace texmint::app {

std::string_view bridge_script() {
    return R"js((() => {
  'use strict';
  if (window !== window.top || !location.href.startsWith('texmint://app/')) return;
  const listeners = new Map();

  const deliver = (event, payload) => {
    for (const entry of [...(listeners.get(event) || [])]) {
      try {
        entry.handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  // WebKit: a script message handler whose reply settles the call.
  const webkitPost = (channel) => (call) => channel.postMessage(JSON.stringify(call));

  // WebView2: web messages both ways. A call carries an id; its answer comes back as the
  // message {id, answer}, and events as {event, payload}.
  const webviewPost = (webview) => {
    const pending = new Map();
    let next = 1;
    webview.addEventListener('message', (message) => {
      const data = message.data;
      if (data === null || typeof data !== 'object') return;
      if (typeof data.event === 'string') return deliver(data.event, data.payload);
      const settle = pending.get(data.id);
      if (!settle) return;
      pending.delete(data.id);
      settle(data.answer);
    });
    return (call) => new Promise((resolve) => {
      const id = next++;
      const text = JSON.stringify({ id, ...call });
      pending.set(id, resolve);
      webview.postMessage(text);
    });
  };

  const handlers = window.webkit && window.webkit.messageHandlers;
  const webview = window.chrome && window.chrome.webview;
  const post = handlers && handlers.texmint ? webkitPost(handlers.texmint)
             : webview ? webviewPost(webview) : null;
  if (!post) return;

  const invoke = (cmd, args) => {
    let sent;
    try {
      sent = post({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return sent.then(
      (text) => {
        const answer = JSON.parse(text);
        if (Object.prototype.hasOwnProperty.call(answer, 'error')) throw answer.error;
        return answer.ok;
      },
      (error) => {
        throw String(error && error.message ? error.message : error);
      });
  };

  const convertFileSrc = (path) => 'asset://localhost/' + encodeURIComponent(String(path));

  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = { handler };
    listeners.get(name).add(entry);
    return Promise.resolve(() => { listeners.get(name).delete(entry); });
  };

  const hidden = (value) => ({ value, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, '__TEXMINT__',
                        hidden(Object.freeze({ invoke, convertFileSrc, listen })));
  Object.defineProperty(window, '__TEXMINT_EVENT__', hidden(deliver));
})();
)js";
}

}  // namespace texmint::app
