// Tiny HTTP servers on 127.0.0.1 for the browser tests: one serves the page
// from ui/, the other stands in for the desktop shell's local-file URLs.

import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";

export const UI_ROOT = fileURLToPath(new URL("../../../ui/", import.meta.url));

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".bmp": "image/bmp",
};

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server.address().port));
  });
}

function close(server) {
  server.closeAllConnections?.();
  return new Promise((resolve) => server.close(() => resolve()));
}

/** Serves the files of ui/ ("/" is the page). */
export async function startPageServer() {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const rel = normalize(path === "/" ? "index.html" : path.slice(1));
    const file = join(UI_ROOT, rel);
    if (rel.startsWith("..") || !file.startsWith(UI_ROOT.replace(/[\\/]$/, "") + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  const port = await listen(server);
  return { url: `http://127.0.0.1:${port}/`, close: () => close(server) };
}

/**
 * Serves registered files by their (URL-encoded) absolute path, with the CORS
 * header the desktop shell sends. The page's anonymous cross-origin loads
 * (the pixel probes; plain image loads carry no Origin) can be held back
 * until released, and the server counts how many image reads with an Origin (the page's
 * anonymous cross-origin loads) were in flight at once.
 */
export async function startAssetServer() {
  const files = new Map();
  let gate = null;
  let openGate = () => {};
  const stats = { corsInFlight: 0, corsMaxInFlight: 0, corsRequests: [], requests: [] };

  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname.slice(1));
    const cors = Boolean(req.headers.origin);
    stats.requests.push(path);
    if (cors) {
      stats.corsRequests.push(path);
      stats.corsInFlight += 1;
      stats.corsMaxInFlight = Math.max(stats.corsMaxInFlight, stats.corsInFlight);
    }
    try {
      if (gate && cors) await gate;
      const file = files.get(path);
      const headers = { "access-control-allow-origin": "*", "cache-control": "no-store" };
      if (!file) {
        res.writeHead(404, headers).end();
        return;
      }
      res.writeHead(200, { ...headers, "content-type": TYPES[extname(path).toLowerCase()] ?? "image/png" });
      res.end(file);
    } finally {
      if (cors) stats.corsInFlight -= 1;
    }
  });
  const port = await listen(server);
  const base = `http://127.0.0.1:${port}/`;
  return {
    base,
    stats,
    add: (path, bytes) => files.set(path, bytes),
    hold: () => {
      gate = new Promise((resolve) => {
        openGate = resolve;
      });
    },
    release: () => {
      gate = null;
      openGate();
    },
    close: () => {
      openGate();
      return close(server);
    },
  };
}
