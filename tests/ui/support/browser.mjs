// Debian's Chromium through playwright-core: headless, in a fresh profile,
// without any network of its own.

import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const ARTIFACTS = fileURLToPath(new URL("../../artifacts/ui/", import.meta.url));
export const WAIT_MS = 10000;

export async function launch() {
  const profile = await mkdtemp(join(tmpdir(), "texmint-ui-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    timeout: 60000,
    viewport: { width: 1440, height: 900 },
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--no-first-run",
      "--disable-sync",
      "--disable-quic",
    ],
  });
  context.setDefaultTimeout(WAIT_MS);
  return {
    context,
    close: async () => {
      await context.close().catch(() => {});
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/** A new page whose console errors and uncaught exceptions are collected. */
export async function newPage(context, viewport = { width: 1440, height: 900 }) {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(String(error)));
  page.on("console", (msg) => {
    if (msg.type() === "error" && !/Failed to load resource/.test(msg.text())) page.problems.push(msg.text());
  });
  return page;
}

export async function screenshot(page, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`), fullPage: false });
}

/** The names of the listed rows, in order (whole, however they are cut on screen). */
export function rowNames(page) {
  return page.locator("#rows tr[data-id] .texName").evaluateAll((names) => names.map((el) => el.textContent));
}

/** Texts of all elements matching `selector`. */
export function texts(page, selector) {
  return page.locator(selector).allInnerTexts();
}
