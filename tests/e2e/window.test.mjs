// The real program under X, driven through WebKitWebDriver: the embedded page, the
// bridge and its permission check, the chooser, drag and drop, the asset scope, a
// preview, a conversion with its progress and its cancellation, the window's geometry
// and the program's exit codes.
//
// The shared harness (starting the program, the X tools, screenshots) is in harness.mjs.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import {
  existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { bmp, png, tga } from "../support/images.mjs";
import {
  BIN, HELPER, TITLE, exitOf, geometry, pickFolder, processesMentioning, saveShot, sleep, startProgram,
  tryX, until, windows, workFolders, x,
} from "./harness.mjs";

function writeFixtures(root) {
  const opaque = (x0, y0) => [(x0 * 4) & 255, (y0 * 4) & 255, 128, 255];
  const files = {
    "chosen/wall_diffuse.png": png(64, 64, opaque),
    "chosen/glass.png": png(32, 32, (x0) => [20, 200, 220, x0 < 16 ? 255 : 40]),
    "chosen/sub/rock.tga": tga(16, 16, (x0, y0) => [200, (x0 * 16) & 255, (y0 * 16) & 255]),
    "chosen/sub/tile.bmp": bmp(8, 8, () => [10, 120, 240]),
    "chosen/notes.txt": Buffer.from("not a texture"),
    "dropped/leaf_n.png": png(16, 16, () => [128, 128, 255, 255]),
    "outside/secret.png": png(4, 4, () => [0, 0, 0, 255]),
    "outside/secret.tga": tga(4, 4, () => [0, 0, 0]),
  };
  for (const [name, bytes] of Object.entries(files)) {
    mkdirSync(join(root, name, ".."), { recursive: true });
    writeFileSync(join(root, name), bytes);
  }
  // Big enough that converting them takes a moment: for progress and cancelling.
  mkdirSync(join(root, "chosen", "big"), { recursive: true });
  const big = bmp(2048, 2048, (x0, y0) => [(x0 * 7) & 255, (y0 * 3) & 255, ((x0 ^ y0) * 5) & 255]);
  for (let i = 0; i < 8; i += 1) writeFileSync(join(root, "chosen", "big", `big${i}.bmp`), big);
}

describe("the program under WebDriver", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-"));
  const chosen = join(root, "chosen");
  let driver;
  let session;
  let windowId;

  const rowCount = () => session.run("return document.querySelectorAll('#rows tr[data-id]').length");
  const assetStatus = (path) =>
    session.runAsync(
      "const r = await fetch(window.__TEXMINT__.convertFileSrc(args[0])); return r.status;",
      path,
    );

  before(async () => {
    assert.ok(BIN && existsSync(BIN), `the program is built (TEXMINT_BIN=${BIN})`);
    writeFixtures(root);
    ({ driver, session } = await startProgram());
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (session) await session.end().catch(() => {});
    if (driver) driver.kill();
    rmSync(root, { recursive: true, force: true });
  });

  test("the page loads from the embedded assets", async () => {
    assert.equal(await session.url(), "texmint://app/index.html");
    assert.equal(await session.run("return document.title"), TITLE);
    assert.ok(await session.run("return Boolean(document.getElementById('filesBtn'))"));
    const bridge = await session.run(
      "const t = window.__TEXMINT__; return [typeof t.invoke, typeof t.convertFileSrc, typeof t.listen, Object.isFrozen(t)]",
    );
    assert.deepEqual(bridge, ["function", "function", "function", true]);
    const served = await session.runAsync(`
      const fallback = await fetch('texmint://app/no/such/page');
      const script = await fetch('texmint://app/js/main.js');
      return { fallback: (await fallback.text()).includes('<html'), type: script.headers.get('content-type') };`);
    assert.deepEqual(served, { fallback: true, type: "text/javascript" });
    assert.equal(
      await session.run("return window.__TEXMINT__.convertFileSrc('/a b/c#d.png')"),
      "asset://localhost/%2Fa%20b%2Fc%23d.png",
    );
    saveShot("01-loaded", windowId);
  });

  test("the window opens centred at 1440x900 and keeps its minimum size", async () => {
    const [screenWidth, screenHeight] = x("xdotool", "getdisplaygeometry").split(" ").map(Number);
    const start = geometry(windowId);
    assert.equal(start.width, 1440);
    assert.equal(start.height, 900);
    assert.equal(start.x, Math.floor((screenWidth - 1440) / 2));
    assert.equal(start.y, Math.floor((screenHeight - 900) / 2));
    x("xdotool", "windowsize", windowId, "800", "600");
    await sleep(500);
    const shrunk = await until(() => {
      const g = geometry(windowId);
      return g.width >= 1000 && g.height >= 700 && g;
    }, 5000, "the window keeps its minimum size");
    assert.deepEqual([shrunk.width, shrunk.height], [1000, 700]);
    x("xdotool", "windowsize", windowId, "1440", "900");
    await until(() => geometry(windowId).width === 1440, 5000, "the window grows back");
  });

  test("the zoom keys and ctrl+wheel leave the page's scale alone", async () => {
    const scale = "return [window.innerWidth, window.devicePixelRatio]";
    const before = await session.run(scale);
    const { x: left, y: top } = geometry(windowId);
    x("xdotool", "mousemove", String(left + 700), String(top + 500));
    for (const key of ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus"]) x("xdotool", "key", key);
    x("xdotool", "keydown", "ctrl");
    x("xdotool", "click", "4");
    x("xdotool", "keyup", "ctrl");
    await sleep(500);
    assert.deepEqual(await session.run(scale), before);
  });

  test("shell operations pass the permission check of window main", async () => {
    for (const operation of ["window|close", "window|set_size", "webview|create"]) {
      const answer = await session.invoke(operation, { width: 10, height: 10 });
      assert.match(answer.error ?? "", new RegExp(operation.replace("|", "\\|")));
    }
    assert.equal(geometry(windowId).width, 1440, "the window is still there, unchanged");
    assert.match((await session.invoke("frobnicate", {})).error, /frobnicate/);
    assert.match((await session.invoke("Scan_Paths", { paths: [] })).error, /Scan_Paths/);
    assert.deepEqual(await session.invoke("window|inner_size", {}), { ok: { width: 1440, height: 900 } });
    assert.deepEqual(await session.invoke("scan_paths", { paths: [] }), { ok: [] });
    const opened = await session.run("return window.open('texmint://app/index.html') === null");
    assert.ok(opened, "no second window");
    await session.run("location.href = 'file:///etc/passwd'");
    await sleep(500);
    assert.equal(await session.url(), "texmint://app/index.html", "no navigation away from the page");
    const many = await session.runAsync(`
      const calls = Array.from({ length: 20 }, (_, i) =>
        window.__TEXMINT__.invoke(i % 2 ? 'scan_paths' : 'generate_preview', i % 2 ? { paths: [] } : { path: '/nonexistent.tga' })
          .then(() => 'ok', () => 'error'));
      return Promise.all(calls);`);
    assert.equal(many.length, 20, "every call is answered");
  });

  test("a folder picked in the chooser is scanned into the batch", async () => {
    await pickFolder(session, "#folderBtn", "Add texture folder", chosen);
    await until(async () => (await rowCount()) === 12, 15000, "a row for each of the twelve textures");
    const names = await session.run(
      "return [...document.querySelectorAll('#rows tr[data-id]')].map((row) => row.textContent)",
    );
    for (const name of ["wall_diffuse.png", "glass.png", "rock.tga", "tile.bmp"]) {
      assert.ok(names.some((text) => text.includes(name)), `${name} is listed`);
    }
    saveShot("02-scanned", windowId);
  });

  test("asset: serves picked images to a canvas and refuses everything else", async () => {
    const pixel = await session.runAsync(`
      const image = new Image();
      image.crossOrigin = 'anonymous';
      image.src = window.__TEXMINT__.convertFileSrc(args[0]);
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return [canvas.width, ...context.getImageData(20, 0, 1, 1).data];`, join(chosen, "glass.png"));
    // The canvas keeps premultiplied colour, so a translucent pixel comes back within rounding.
    const [width, ...rgba] = pixel;
    assert.equal(width, 32);
    assert.equal(rgba[3], 40);
    [20, 200, 220].forEach((value, i) => assert.ok(Math.abs(rgba[i] - value) <= 4, `channel ${i}: ${rgba[i]}`));
    assert.equal(await assetStatus(join(chosen, "wall_diffuse.png")), 200);
    assert.equal(await assetStatus(join(chosen, "sub/tile.bmp")), 200);
    assert.equal(await assetStatus("/etc/passwd"), 403);
    assert.equal(await assetStatus(join(root, "outside/secret.png")), 403);
    assert.equal(await assetStatus(join(chosen, "sub/../../outside/secret.png")), 403);
    assert.equal(await assetStatus(join(chosen, "sub/rock.tga")), 403);
    assert.equal(await assetStatus(join(chosen, "missing.png")), 404);
  });

  test("a TGA is shown through generate_preview", async () => {
    const answer = await session.invoke("generate_preview", { path: join(chosen, "sub/rock.tga") });
    assert.ok(answer.ok, `a preview is rendered: ${answer.error}`);
    assert.match(answer.ok, /QuillmoorTexmint(-\d+)?\/previews\/[0-9a-f]+\/.+\.png$/);
    assert.equal(await assetStatus(answer.ok), 200);
    await session.run(`
      const row = [...document.querySelectorAll('#rows tr[data-id]')].find((r) => r.textContent.includes('rock.tga'));
      row.click();`);
    const size = await session.waitFor(`
      const image = document.getElementById('previewImg');
      return !image.hidden && image.complete && image.naturalWidth > 0 && [image.naturalWidth, image.naturalHeight];`);
    assert.deepEqual(size, [16, 16]);
    saveShot("03-preview", windowId);
  });

  test("converting the batch writes DDS files", async () => {
    await session.click("#convert");
    const output = join(chosen, "DDS Output", "wall_diffuse.dds");
    await until(() => existsSync(output), 60000, "wall_diffuse.dds is written");
    assert.equal(readFileSync(output).subarray(0, 4).toString("latin1"), "DDS ");
    const outputs = [
      join(chosen, "DDS Output", "glass.dds"),
      join(chosen, "sub", "DDS Output", "rock.dds"),
      join(chosen, "sub", "DDS Output", "tile.dds"),
    ];
    await until(() => outputs.every((path) => existsSync(path)), 120000, "every texture is converted");
    await session.waitFor("return !document.getElementById('convert').disabled", 120000);
    await sleep(500);
    saveShot("04-converted", windowId);
  });

  test("the compare view shows a converted texture's levels beside its source, with their PSNR", async () => {
    await session.run(`
      const row = [...document.querySelectorAll('#rows tr[data-id]')].find((r) => r.textContent.includes('wall_diffuse.png'));
      row.querySelector('td:nth-child(4)').click();`);
    await session.waitFor("return !document.getElementById('previewTabs').hidden");
    await session.click('#previewTabs [data-mode="converted"]');
    await session.waitFor("return !document.getElementById('compareBox').hidden");
    await session.click("#compareToggle");
    const figures = await session.waitFor(`
      const text = document.getElementById('compareFigures').textContent;
      return text.startsWith('Level 0') && text;`, 30000);
    assert.match(figures, /^Level 0 · 64×64 · colour \d+\.\d\d dB$/);
    const levels = await session.run("return [...document.getElementById('compareLevel').options].map((o) => o.textContent)");
    assert.equal(levels.length, 7);  // 64x64 down to 1x1
    await session.run(`
      const level = document.getElementById('compareLevel');
      level.value = '2';
      level.dispatchEvent(new Event('change'));
      const zoom = document.getElementById('compareZoom');
      zoom.value = '4';
      zoom.dispatchEvent(new Event('change'));`);
    await session.waitFor("return document.getElementById('compareFigures').textContent.startsWith('Level 2 · 16×16')");
    // Both pictures are drawn from pixels: the source and the picture of level 2 as decoded.
    const drawn = await session.waitFor(`
      const sample = (id) => {
        const c = document.getElementById(id);
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
        return [c.width, c.height, sum > 0];
      };
      const a = sample('compareSource'), b = sample('compareResult');
      return a[2] && b[2] && [a, b];`, 15000);
    assert.deepEqual(drawn, [[16, 16, true], [16, 16, true]]);
    await session.run("document.getElementById('compareBox').scrollIntoView({ block: 'center' })");
    await sleep(300);
    saveShot("04b-compare", windowId);
    const outside = await session.invoke("compare_textures", {
      source: join(root, "outside/secret.png"), result: join(chosen, "DDS Output", "wall_diffuse.dds"),
    });
    assert.equal(outside.error, "Texture file was not found.");
    await session.click("#compareToggle");
    await session.click('#previewTabs [data-mode="original"]');
  });

  test("renderings are made only of files in the scope and of this run's results", async () => {
    for (const command of ["generate_preview", "generate_thumbnail"]) {
      const outside = await session.invoke(command, { path: join(root, "outside/secret.tga") });
      assert.equal(outside.error, "Texture file was not found.", command);
    }
    const result = await session.invoke("generate_preview", { path: join(chosen, "DDS Output", "glass.dds") });
    assert.ok(result.ok, `a converted result is rendered: ${result.error}`);
    assert.equal(await assetStatus(result.ok), 200);
  });

  test("thumbnails are small, served from the cache and may be kept by the view", async () => {
    const answer = await session.invoke("generate_thumbnail", { path: join(chosen, "wall_diffuse.png") });
    assert.ok(answer.ok, `a thumbnail is rendered: ${answer.error}`);
    assert.match(answer.ok, /QuillmoorTexmint(-\d+)?\/previews\/[0-9a-f]+\/wall_diffuse\.png$/);
    const served = await session.runAsync(`
      const response = await fetch(window.__TEXMINT__.convertFileSrc(args[0]));
      const image = new Image();
      image.src = URL.createObjectURL(await response.blob());
      await image.decode();
      return { status: response.status, cache: response.headers.get('cache-control'),
               size: [image.naturalWidth, image.naturalHeight] };`, answer.ok);
    assert.equal(served.status, 200);
    assert.deepEqual(served.size, [64, 64], "never enlarged");
    assert.match(served.cache ?? "", /immutable/);
    const big = await session.invoke("generate_thumbnail", { path: join(root, "chosen/big/big0.bmp") });
    assert.ok(big.ok, big.error);
    const bigSize = await session.runAsync(`
      const image = new Image();
      image.src = window.__TEXMINT__.convertFileSrc(args[0]);
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];`, big.ok);
    assert.deepEqual(bigSize, [96, 96]);
    const source = await session.runAsync(
      "const r = await fetch(window.__TEXMINT__.convertFileSrc(args[0])); return r.headers.get('cache-control');",
      join(chosen, "wall_diffuse.png"));
    assert.match(source ?? "", /no-store/);
  });

  test("the page converts, walks and writes only what the user gave", async () => {
    const input = (path) => ({ path, type: "diffuse", hasAlpha: false, resolution: "original",
                               customWidth: 0, customHeight: 0, compression: "auto" });
    const secret = join(root, "outside/secret.png");
    const refused = [
      ["convert_textures", { files: [input(secret)], options: { outputMode: "same", existingMode: "replace" } }],
      ["convert_textures", { files: [input(join(chosen, "sub/../../outside/secret.png"))],
                             options: { outputMode: "same", existingMode: "replace" } }],
      ["convert_textures", { files: [input(join(chosen, "glass.png"))],
                             options: { outputMode: "custom", existingMode: "replace",
                                        customOutputDir: join(root, "outside/made-up") } }],
      ["scan_paths", { paths: [join(root, "outside")] }],
      ["scan_paths", { paths: ["/usr"] }],
    ];
    for (const [command, args] of refused) {
      const answer = await session.invoke(command, args);
      assert.ok(answer.error, `${command} ${JSON.stringify(args)} is refused`);
    }
    assert.deepEqual(readdirSync(join(root, "outside")).sort(), ["secret.png", "secret.tga"], "nothing was written");
    assert.equal(await assetStatus(secret), 403, "nor admitted");

    // Text the page's own script would never send, straight to the message handler.
    const raw = await session.runAsync(`
      const post = (text) => window.webkit.messageHandlers.texmint.postMessage(text)
        .then((answer) => JSON.parse(answer).error ?? 'answered', (error) => 'rejected: ' + error);
      return Promise.all([
        post('{"cmd":"scan_paths","args":{"paths":' + '['.repeat(150000) + ']'.repeat(150000) + '}}'),
        post('{"cmd":"scan_paths","args":{"paths":["' + 'a'.repeat(33 * 1024 * 1024) + '"]}}'),
        post('{"cmd":"scan_paths","args":{"paths":["\\ud800"]}}'),
        post('{"cmd":"scan_paths","args":{"paths":["\ud800"]}}'),
        post('{"cmd": '),
        post(7),
      ]);`);
    assert.equal(raw.length, 6);
    // A lone surrogate in the text itself may reach the shell as U+FFFD: then it is a path
    // that nobody gave, refused as such.
    assert.notEqual(raw[3], "answered");
    for (const answer of [...raw.slice(0, 3), ...raw.slice(4)]) assert.match(answer, /cannot read/);
    assert.equal(geometry(windowId).width, 1440, "the window is still there");
    assert.deepEqual(await session.invoke("scan_paths", { paths: [] }), { ok: [] });
  });

  test("folders open only inside the scope", async () => {
    const outside = await session.invoke("shell|open_folder", { path: join(root, "outside") });
    assert.ok(outside.error, "a folder outside the scope is refused");
    const etc = await session.invoke("shell|open_folder", { path: "/etc" });
    assert.ok(etc.error);
  });

  test("a conversion reports each texture as it ends, and can be cancelled", async () => {
    const big = join(root, "chosen", "big");
    const files = readdirSync(big).filter((name) => name.endsWith(".bmp")).map((name) => ({
      path: join(big, name), type: "diffuse", hasAlpha: false, resolution: "original",
      customWidth: 0, customHeight: 0, compression: "auto",
    }));
    // Into a folder below the one chosen in the folder chooser: the only kind the page may write to.
    const options = { outputMode: "custom", existingMode: "replace", customOutputDir: join(chosen, "out-progress") };
    const done = await session.runAsync(`
      const events = [];
      const stop = await window.__TEXMINT__.listen('convert-progress', (payload) => events.push(payload));
      const report = await window.__TEXMINT__.invoke('convert_textures', { files: args[0], options: args[1] });
      stop();
      return { events, report };`, files, options);
    assert.equal(done.report.converted.length, files.length, done.report.message);
    assert.equal(done.events.length, files.length);
    done.events.forEach((event, i) => {
      assert.equal(event.done, i + 1);
      assert.equal(event.total, files.length);
      assert.equal(event.verdict, "converted");
      assert.ok(existsSync(event.output), event.output);
    });
    assert.deepEqual(new Set(done.events.map((event) => event.path)), new Set(files.map((file) => file.path)));

    // Again, stopped once an engine is at work: the call answers, the report adds up, and no
    // engine, work folder or half-written file is left.
    const outputs = join(chosen, "out-cancel");
    mkdirSync(outputs, { recursive: true });
    for (const file of files) writeFileSync(join(outputs, file.path.split("/").pop().replace(/\.bmp$/, ".dds")), "earlier");
    await session.runAsync(`
      window.__cancelled = null;
      window.__TEXMINT__.invoke('convert_textures', { files: args[0], options: args[1] })
        .then((report) => { window.__cancelled = report; }, (error) => { window.__cancelled = { error }; });
      return true;`,
    files, { ...options, customOutputDir: outputs });
    await until(() => workFolders().length > 0, 30000, "an engine is at work");
    assert.deepEqual(await session.invoke("cancel_conversion", {}), { ok: true });
    const report = await session.waitFor("return window.__cancelled", 30000);
    assert.ok(!report.error, report.error);
    const { converted, failed, skipped, cancelled } = report;
    assert.equal(converted.length + failed.length + skipped.length + cancelled.length, files.length);
    assert.ok(cancelled.length > 0, report.message);
    assert.match(report.message, / · \d+ cancelled$/);
    assert.deepEqual(workFolders(), []);
    assert.deepEqual(processesMentioning(big), []);
    for (const name of readdirSync(outputs)) {
      const bytes = readFileSync(join(outputs, name));
      assert.ok(bytes.toString("latin1") === "earlier" || bytes.subarray(0, 4).toString("latin1") === "DDS ", name);
    }
    assert.deepEqual(await session.invoke("cancel_conversion", {}), { ok: false });
  });

  test("files dropped on the window reach the page with absolute paths", async () => {
    assert.ok(HELPER && existsSync(HELPER), "the X11 helper is built");
    await session.run(`
      window.__drops = [];
      for (const name of ['drag-enter', 'drag-over', 'drag-leave', 'drag-drop']) {
        window.__TEXMINT__.listen(name, (payload) => window.__drops.push([name, payload]));
      }`);
    const dropped = join(root, "dropped");
    const source = spawn(HELPER, ["drag", dropped], { stdio: "ignore" });
    try {
      await until(() => windows("^texmint-drag-source$")[0], 10000, "the drag source appears");
      const target = geometry(windowId);
      x("xdotool", "mousemove", "--sync", "40", "40");
      x("xdotool", "mousedown", "1");
      for (let step = 1; step <= 12; step += 1) {
        const px = Math.round(40 + ((target.x + 700 - 40) * step) / 12);
        const py = Math.round(40 + ((target.y + 500 - 40) * step) / 12);
        x("xdotool", "mousemove", String(px), String(py));
        await sleep(80);
      }
      await sleep(400);
      x("xdotool", "mouseup", "1");
      await until(async () => (await rowCount()) === 13, 15000, "the dropped texture is added");
    } finally {
      source.kill();
    }
    const events = await session.run("return window.__drops");
    const names = events.map(([name]) => name);
    assert.equal(names[0], "drag-enter");
    assert.ok(names.includes("drag-over"));
    assert.equal(names.at(-1), "drag-drop");
    assert.ok(!names.includes("drag-leave"), "a drop is not reported as a leave");
    assert.deepEqual(events.at(-1)[1].paths, [dropped]);
    assert.equal(await session.url(), "texmint://app/index.html", "the view did not open the file");
    assert.equal(await assetStatus(join(dropped, "leaf_n.png")), 200);
    saveShot("05-dropped", windowId);
  });
});

describe("a planted temporary folder", () => {
  // The program's folder under the temporary directory replaced by a link to a folder of
  // someone else's: previews are refused, and nothing under it is served.
  const temp = mkdtempSync(join(tmpdir(), "texmint-e2e-planted-"));
  const attacker = join(temp, "attacker");
  let program;

  before(async () => {
    mkdirSync(join(attacker, "previews", "1f"), { recursive: true });
    writeFileSync(join(attacker, "previews", "1f", "planted.png"), png(4, 4, () => [1, 2, 3, 255]));
    symlinkSync(attacker, join(temp, "QuillmoorTexmint"));
    program = await startProgram({ ...process.env, TMPDIR: temp });
  });

  after(async () => {
    if (program) await program.session.end().catch(() => {});
    if (program) program.driver.kill();
    rmSync(temp, { recursive: true, force: true });
  });

  test("widens nothing", async () => {
    const { session } = program;
    const status = (path) => session.runAsync(
      "const r = await fetch(window.__TEXMINT__.convertFileSrc(args[0])); return r.status;", path);
    assert.equal(await status(join(temp, "QuillmoorTexmint", "previews", "1f", "planted.png")), 403);
    assert.equal(await status(join(attacker, "previews", "1f", "planted.png")), 403);
  });
});

describe("the program's exit", () => {
  test("closing the window during a conversion leaves no engine and no work folder", async () => {
    const root = mkdtempSync(join(tmpdir(), "texmint-e2e-close-"));
    const big = bmp(2048, 2048, (x0, y0) => [(x0 * 5) & 255, (y0 * 9) & 255, 77]);
    const files = [];
    for (let i = 0; i < 8; i += 1) {
      const path = join(root, `big${i}.bmp`);
      writeFileSync(path, big);
      files.push({ path, type: "diffuse", hasAlpha: false, resolution: "original", customWidth: 0,
                   customHeight: 0, compression: "auto" });
    }
    const program = await startProgram();
    try {
      await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
      await pickFolder(program.session, "#folderBtn", "Add texture folder", root);
      const before = new Set(workFolders());
      await program.session.runAsync(`
        window.__TEXMINT__.invoke('convert_textures', { files: args[0], options: args[1] });
        return true;`, files, { outputMode: "same", existingMode: "replace" });
      await until(() => workFolders().some((name) => !before.has(name)), 30000, "an engine is at work");
      await program.session.end();  // closes the window
      await until(() => processesMentioning(root).length === 0, 15000, "no engine is left running");
      await until(() => workFolders().every((name) => before.has(name)), 15000, "no work folder is left");
      for (const name of readdirSync(root).filter((n) => n.endsWith(".dds"))) {
        assert.equal(readFileSync(join(root, name)).subarray(0, 4).toString("latin1"), "DDS ", name);
      }
    } finally {
      program.driver.kill();
      rmSync(root, { recursive: true, force: true });
    }
  });

  test("without a display it ends with 101 and says why", async () => {
    const child = spawn(BIN, [], { env: { ...process.env, DISPLAY: "" }, stdio: ["ignore", "ignore", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (data) => {
      stderr += data;
    });
    assert.equal(await exitOf(child, 20000), 101);
    assert.match(stderr, /^error while running Quillmoor Texmint: .+/);
  });

  test("closing the window ends the program with 0", async () => {
    const child = spawn(BIN, [], { stdio: "ignore" });
    try {
      const id = await until(
        () => tryX("xdotool", "search", "--onlyvisible", "--pid", String(child.pid), "--name", `^${TITLE}$`),
        20000,
        "the window appears",
      );
      await sleep(500);
      x(HELPER, "close", id.split("\n")[0]);
      assert.equal(await exitOf(child, 10000), 0);
    } finally {
      child.kill("SIGKILL");
    }
  });
});
