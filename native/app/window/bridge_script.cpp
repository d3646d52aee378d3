#include "app/window/bridge_script.h"

namespace texmint::app {

std::string_view bridge_script() {
    return R"js((() => {
  'use strict';
  if (window !== window.top || !location.href.startsWith('texmint://app/')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.texmint;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();

  const invoke = (cmd, args) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return post(message).then(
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

  const deliver = (event, payload) => {
    for (const entry of [...(listeners.get(event) || [])]) {
      try {
        entry.handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  const hidden = (value) => ({ value, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, '__TEXMINT__',
                        hidden(Object.freeze({ invoke, convertFileSrc, listen })));
  Object.defineProperty(window, '__TEXMINT_EVENT__', hidden(deliver));
})();
)js";
}

}  // namespace texmint::app
