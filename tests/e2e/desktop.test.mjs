// What the window asks of the desktop: a screen to fit on (a window larger than its screen is a
// fault: with a scale factor of 2 on this 1920 × 1080 screen, 1440 × 900 logical pixels would be
// 2880 × 1800), and a file manager to open folders with (none is set up here at first; then a
// stand-in that writes down what it was asked to open).
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";

import { png } from "../support/images.mjs";
import { TITLE, geometry, pickFolder, saveShot, startProgram, until, windows, x } from "./harness.mjs";

describe("a screen smaller than the window's size", () => {
  let program;
  let windowId;

  before(async () => {
    program = await startProgram({ ...process.env, GDK_SCALE: "2" });
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (program) {
      await program.session.end().catch(() => {});
      program.driver.kill();
    }
  });

  test("the first size is the screen's, not beyond it", async () => {
    const [screenWidth, screenHeight] = x("xdotool", "getdisplaygeometry").split(" ").map(Number);
    const start = await until(() => {
      const g = geometry(windowId);
      return g.width > 0 && g;
    }, 5000, "the window has a size");
    assert.ok(start.x >= 0 && start.y >= 0, `the window starts on the screen (${start.x}, ${start.y})`);
    assert.ok(start.x + start.width <= screenWidth, `${start.width} wide fits ${screenWidth}`);
    assert.ok(start.y + start.height <= screenHeight, `${start.height} high fits ${screenHeight}`);
    // No window manager here: the work area is the whole screen, and 1440 × 900 does not fit.
    assert.deepEqual([start.width, start.height], [screenWidth, screenHeight]);
    const page = await program.session.run("return [window.innerWidth, window.innerHeight, window.devicePixelRatio]");
    assert.deepEqual(page, [screenWidth / 2, screenHeight / 2, 2]);
    const add = await program.session.run(
      "const r = document.getElementById('folderBtn').getBoundingClientRect(); return [r.right, r.bottom];");
    assert.ok(add[0] <= screenWidth / 2 && add[1] <= screenHeight / 2, "the add buttons are on the screen");
    saveShot("desktop-01-scale-2", windowId);
  });
});

describe("opening a folder in the file manager", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-desktop-"));
  const data = join(root, "data");
  const config = join(root, "config");
  const folder = join(root, "mod");
  const asked = join(root, "asked.txt");
  let program;

  // Whether the desktop outside the test has a file manager of its own (a developer's machine).
  const systemHasOne = (() => {
    try {
      return !execFileSync("gio", ["mime", "inode/directory"], { encoding: "utf8" }).includes("No default");
    } catch {
      return false;
    }
  })();

  before(async () => {
    mkdirSync(join(data, "applications"), { recursive: true });
    mkdirSync(config, { recursive: true });
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "paint.png"), png(8, 8, () => [200, 40, 40, 255]));
    program = await startProgram({ ...process.env, XDG_DATA_HOME: data, XDG_CONFIG_HOME: config });
    await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
    await pickFolder(program.session, "#folderBtn", "Add texture folder", folder);
  });

  after(async () => {
    if (program) {
      await program.session.end().catch(() => {});
      program.driver.kill();
    }
    rmSync(root, { recursive: true, force: true });
  });

  test("without a file manager the call fails and says why", { skip: systemHasOne }, async () => {
    const answer = await program.session.invoke("shell|open_folder", { path: folder });
    assert.equal(answer.error, "Could not open the folder: No file manager is set up to open folders.");
  });

  test("with one, it is started on the folder", async () => {
    const manager = join(root, "file-manager.sh");
    writeFileSync(manager, `#!/bin/sh\nprintf '%s' "$1" > '${asked}'\n`);
    chmodSync(manager, 0o755);
    writeFileSync(join(data, "applications", "stand-in-files.desktop"),
      `[Desktop Entry]\nType=Application\nName=Stand-in files\nExec=${manager} %f\nMimeType=inode/directory;\n`);
    writeFileSync(join(config, "mimeapps.list"), "[Default Applications]\ninode/directory=stand-in-files.desktop\n");
    // The desktop's list of applications is read again once its folders are seen to change.
    const answer = await until(async () => {
      const tried = await program.session.invoke("shell|open_folder", { path: join(folder, "paint.png") });
      return tried.error === undefined && tried;
    }, 10000, "the file manager is found");
    assert.deepEqual(answer, { ok: null });
    const opened = await until(() => existsSync(asked) && readFileSync(asked, "utf8"), 5000, "it was started");
    assert.equal(opened, folder, "the folder holding the file is opened");
  });
});
