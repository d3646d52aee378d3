// A small W3C WebDriver client over fetch, enough to drive the program through
// WebKitWebDriver: sessions, scripts, elements, clicks and screenshots.

export class WebDriverError extends Error {}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async start(base, capabilities) {
    const value = await request(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId);
  }

  command(method, path, body) {
    return request(this.base, method, `/session/${this.id}${path}`, body);
  }

  url() {
    return this.command("GET", "/url");
  }

  /** Runs a synchronous script; its `arguments` are `args`. */
  run(script, ...args) {
    return this.command("POST", "/execute/sync", { script, args });
  }

  /** Runs `body` as an async function of `args` and resolves with what it returns. */
  runAsync(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error?.message ?? error) }));`;
    return this.command("POST", "/execute/async", { script, args }).then((answer) => {
      if (answer && "error" in answer) throw new WebDriverError(answer.error);
      return answer?.value;
    });
  }

  /** Calls window.__TEXMINT__.invoke and resolves with {ok} or {error}. */
  invoke(cmd, args) {
    return this.runAsync(
      `try { return { ok: await window.__TEXMINT__.invoke(args[0], args[1]) }; }
       catch (error) { return { error }; }`,
      cmd,
      args,
    );
  }

  async find(css) {
    const value = await this.command("POST", "/element", { using: "css selector", value: css });
    return Object.values(value)[0];
  }

  async click(css) {
    const element = await this.find(css);
    return this.command("POST", `/element/${element}/click`, {});
  }

  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }

  /** Polls `script` (sync) until it returns a truthy value or `ms` pass. */
  async waitFor(script, ms = 15000, ...args) {
    const end = Date.now() + ms;
    for (;;) {
      const value = await this.run(script, ...args);
      if (value) return value;
      if (Date.now() > end) throw new WebDriverError(`timed out waiting for: ${script}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  end() {
    return this.command("DELETE", "");
  }
}

async function request(base, method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(60000),
  });
  const answer = await response.json();
  if (!response.ok) {
    throw new WebDriverError(`${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
  }
  return answer.value;
}
