// Adding a whole folder tree by mistake: the home folder (here a folder of the test's, given
// to the program as HOME) is walked only once the user says so in the shell's question.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { png } from "../support/images.mjs";
import { TITLE, pickFolder, saveShot, sleep, startProgram, until, windows, x } from "./harness.mjs";

const QUESTION = "Add everything in this folder?";

describe("adding the home folder", () => {
  const root = mkdtempSync(join(tmpdir(), "texmint-e2e-walk-"));
  const home = join(root, "home");
  let program;
  let windowId;

  before(async () => {
    for (let i = 0; i < 12; i += 1) {
      mkdirSync(join(home, `mod${i}`), { recursive: true });
      writeFileSync(join(home, `mod${i}`, `tex${i}.png`), png(8, 8, () => [i * 20, 80, 160, 255]));
    }
    program = await startProgram({ ...process.env, HOME: home });
    windowId = await until(() => windows(`^${TITLE}$`)[0], 15000, "the main window appears");
  });

  after(async () => {
    if (program) {
      await program.session.end().catch(() => {});
      program.driver.kill();
    }
    rmSync(root, { recursive: true, force: true });
  });

  // The batch's size (the table lists only the rows in view, under their folders' headers).
  const rows = () => program.session.run("return parseInt(document.getElementById('count').textContent, 10)");
  const toast = () => program.session.run("return document.getElementById('toast').textContent");

  test("asks first; declined, nothing is walked", async () => {
    await pickFolder(program.session, "#folderBtn", "Add texture folder", home);
    const question = await until(() => windows(`^${QUESTION.replace("?", "\\?")}$`)[0], 10000, "the question");
    await sleep(500);
    saveShot("walk-01-question", question);
    x("xdotool", "windowfocus", "--sync", question);
    x("xdotool", "key", "Escape");
    await until(async () => (await toast()).includes("Adding was cancelled"), 10000, "the page says so");
    assert.equal(await rows(), 0);
  });

  test("accepted, the folder is added", async () => {
    await pickFolder(program.session, "#folderBtn", "Add texture folder", home);
    const question = await until(() => windows(`^${QUESTION.replace("?", "\\?")}$`)[0], 10000, "the question");
    await sleep(500);
    x("xdotool", "windowfocus", "--sync", question);
    x("xdotool", "key", "alt+a");
    await until(async () => (await rows()) === 12, 15000, "a row for each texture below the home folder");
    saveShot("walk-02-added", windowId);
  });
});
