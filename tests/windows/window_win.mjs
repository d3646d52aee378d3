// The Windows window under Wine, as a user meets it there: no WebView2 runtime exists, so
// "Quillmoor Texmint.exe" must say so on standard error and in a message box (which this
// run closes with xdotool) and end with exit code 101; the native message box and
// choosers answer what is typed into them.
//   node --test tests/windows/window_win.mjs   (BUILD_WIN=<build folder>)
// Needs WINEPREFIX (and a running wineserver) and DISPLAY (a private X server) set by
// the caller, and xdotool.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

const build = path.resolve(process.env.BUILD_WIN ?? 'build-win');
const wine = fs.existsSync('/usr/lib/wine/wine64') ? '/usr/lib/wine/wine64' : 'wine';
const program = path.join(build, 'bin', 'Quillmoor Texmint.exe');
const probe = path.join(build, 'bin', 'texmint_window_probe.exe');
const work = path.join(build, 'window-e2e');
const winPath = (unixPath) => 'Z:' + unixPath.replaceAll('/', '\\');

// Starts `exe` under Wine; resolves with its exit code and output when it ends.
function start(exe, args = []) {
    const child = spawn(wine, [exe, ...args], { env: { ...process.env, WINEDEBUG: '-all' } });
    let out = '', err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    const ended = new Promise((resolve) => child.on('close', (code) => resolve({ code, out, err })));
    return { child, ended };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The X window, shown on the screen, whose title is exactly `title`; waits up to 30 s.
async function windowTitled(title) {
    for (let i = 0; i < 300; i++) {
        try {
            const ids = execFileSync('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`], { encoding: 'utf8' })
                .split('\n').filter(Boolean);
            if (ids.length > 0) return ids[ids.length - 1];
        } catch {
            // no such window yet
        }
        await sleep(100);
    }
    throw new Error(`no window titled "${title}" appeared`);
}

function xdo(...args) {
    execFileSync('xdotool', args);
}

// Gives window `id` the keyboard focus. A window just mapped may refuse it for a moment.
async function focus(id) {
    for (let attempt = 1; ; attempt++) {
        try {
            return xdo('windowfocus', '--sync', id);
        } catch (error) {
            if (attempt === 50) throw error;
            await sleep(100);
        }
    }
}

// Types into the focused control of window `id` and confirms with Return. (There is no
// window manager to activate windows: the keyboard focus is set directly.)
async function answer(id, text) {
    await focus(id);
    await sleep(300);
    if (text !== undefined) {
        xdo('key', '--clearmodifiers', 'ctrl+a');
        xdo('type', '--delay', '20', text);
    }
    xdo('key', '--clearmodifiers', 'Return');
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, 'mods', 'wheels'), { recursive: true });
for (const name of ['paint.png', 'glass.png', 'notes.txt']) fs.writeFileSync(path.join(work, 'mods', name), 'x');

test('without a WebView2 runtime the program says so, in a message box too, and exits 101', async () => {
    const run = start(program);
    const box = await windowTitled('Quillmoor Texmint');
    await answer(box);
    const { code, err } = await run.ended;
    assert.equal(code, 101);
    assert.match(err, /^error while running Quillmoor Texmint: .*Microsoft Edge WebView2 Runtime/m);
});

test('the message box shows until OK is pressed', async () => {
    const run = start(probe, ['message', 'Probe message', 'Three textures were converted.']);
    const box = await windowTitled('Probe message');
    await answer(box);
    const { code, out } = await run.ended;
    assert.equal(code, 0);
    assert.equal(out.trim(), 'closed');
});

const choosers = [
    // mode, what is typed, what comes back
    ['open', winPath(path.join(work, 'mods', 'paint.png')), [winPath(path.join(work, 'mods', 'paint.png'))]],
    ['save', winPath(path.join(work, 'mods', 'out.dds')), [winPath(path.join(work, 'mods', 'out.dds'))]],
    ['folder', winPath(path.join(work, 'mods', 'wheels')), [winPath(path.join(work, 'mods', 'wheels'))]],
];
for (const [mode, typed, expected] of choosers) {
    test(`the ${mode} chooser returns the path typed into it`, async () => {
        const run = start(probe, [mode, `Probe ${mode}`, winPath(path.join(work, 'mods'))]);
        const dialog = await windowTitled(`Probe ${mode}`);
        await answer(dialog, typed);
        const { code, out, err } = await run.ended;
        assert.equal(code, 0, err);
        assert.deepEqual(out.split(/\r?\n/).filter(Boolean).map((line) => line.toLowerCase()),
                         expected.map((line) => line.toLowerCase()));
    });
}

test('a cancelled chooser returns nothing', async () => {
    const run = start(probe, ['open', 'Probe cancel', winPath(work)]);
    const dialog = await windowTitled('Probe cancel');
    await focus(dialog);
    await sleep(300);
    xdo('key', '--clearmodifiers', 'Escape');
    const { code, out } = await run.ended;
    assert.equal(code, 0);
    assert.equal(out.trim(), '');
});
