// End to end on Windows, under Wine: texmint.exe runs its commands with the texconv.exe
// built beside it, on a folder of generated textures.
//   node tests/windows/e2e_win.mjs <build folder>
// Needs WINEPREFIX (and a running wineserver) set by the caller.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { bmp, png, tga } from '../support/images.mjs';

const build = path.resolve(process.argv[2] ?? 'build-win');
const wine = fs.existsSync('/usr/lib/wine/wine64') ? '/usr/lib/wine/wine64' : 'wine';
const work = path.join(build, 'e2e');
const ENGINE_MISSING =
    'DDS engine missing. Keep texconv.exe in the same folder as Quillmoor Texmint.exe';

// ---- Windows paths of the files below `work` (Wine maps the Unix root to Z:)
const winPath = (unixPath) => 'Z:' + unixPath.replaceAll('/', '\\');

// ---- image fixtures: a gradient, with alpha falling off to the right when `alpha` is set
// (the header then says so; without it the PNG is RGB, opaque by its header)
const gradient = (width, height, alpha) => (x, y) => {
    const rgb = [Math.floor((x * 255) / width), Math.floor((y * 255) / height), 128];
    return alpha ? [...rgb, 255 - Math.floor((x * 255) / width)] : rgb;
};

// ---- the DDS files the engine writes: legacy header, DXT1 or DXT5, a full mip chain
function checkDds(file, fourCC, width, height) {
    const bytes = fs.readFileSync(file);
    assert.equal(bytes.toString('ascii', 0, 4), 'DDS ', `${file}: magic`);
    assert.equal(bytes.readUInt32LE(4), 124);
    assert.equal(bytes.readUInt32LE(12), height, `${file}: height`);
    assert.equal(bytes.readUInt32LE(16), width, `${file}: width`);
    assert.equal(bytes.toString('ascii', 84, 88), fourCC, `${file}: format`);
    const levels = Math.floor(Math.log2(Math.max(width, height))) + 1;
    assert.equal(bytes.readUInt32LE(28), levels, `${file}: mip levels`);
    const blockBytes = fourCC === 'DXT1' ? 8 : 16;
    let size = 128;
    for (let level = 0; level < levels; level++) {
        const w = Math.max(1, width >> level), h = Math.max(1, height >> level);
        size += Math.ceil(w / 4) * Math.ceil(h / 4) * blockBytes;
    }
    assert.equal(bytes.length, size, `${file}: size`);
}

// ---- running texmint.exe
function invoke(exe, command, args, { cwd, env } = {}) {
    const run = spawnSync(wine, [exe, 'invoke', command, '-'], {
        input: JSON.stringify(args),
        encoding: 'utf8',
        cwd,
        env: { ...process.env, WINEDEBUG: '-all', ...env },
    });
    return { status: run.status, out: run.stdout, err: run.stderr.trim() };
}

function invokeOk(exe, command, args) {
    const run = invoke(exe, command, args);
    assert.equal(run.status, 0, `${command} failed: ${run.err}`);
    return JSON.parse(run.out);
}

// ---- the fixture tree
fs.rmSync(work, { recursive: true, force: true });
const mods = path.join(work, 'mods', 'car');
fs.mkdirSync(path.join(mods, 'wheels'), { recursive: true });
const fixtures = [
    // name below mods/car, bytes, width, height, expected DDS format
    ['paint.png', png(64, 32, gradient(64, 32, false)), 64, 32, 'DXT1'],
    ['glass alpha.png', png(32, 32, gradient(32, 32, true)), 32, 32, 'DXT5'],
    ['d\u00e9cor \u20ac.tga', tga(16, 16, gradient(16, 16, true)), 16, 16, 'DXT5'],
    ['wheels\\rim.bmp', bmp(8, 8, gradient(8, 8, false)), 8, 8, 'DXT1'],
];
for (const [name, bytes] of fixtures) fs.writeFileSync(path.join(mods, ...name.split('\\')), bytes);
const texmint = path.join(build, 'bin', 'texmint.exe');
const engineFolder = path.join(build, 'bin');
const modsText = winPath(mods);

const input = (file) => ({
    path: file, type: 'diffuse', hasAlpha: null, resolution: 'original',
    customWidth: 0, customHeight: 0, compression: 'auto',
});

test('the engine is beside texmint.exe', () => {
    assert.ok(fs.existsSync(path.join(engineFolder, 'texconv.exe')));
});

test('scan_paths walks a folder with Windows paths', () => {
    const records = invokeOk(texmint, 'scan_paths', { paths: [modsText] });
    const byRelative = Object.fromEntries(records.map((r) => [r.relativePath, r]));
    assert.deepEqual(Object.keys(byRelative).sort(), fixtures.map((f) => f[0]).sort());
    for (const [relative, bytes, width, height] of fixtures) {
        const record = byRelative[relative];
        assert.equal(record.path, `${modsText}\\${relative}`);
        assert.equal(record.name, relative.split('\\').pop());
        assert.equal(record.size, bytes.length);
        assert.equal(record.width, width);
        assert.equal(record.height, height);
    }
});

test('convert_textures writes valid DDS files into "DDS Output"', () => {
    const files = fixtures.map(([relative]) => input(`${modsText}\\${relative}`));
    const report = invokeOk(texmint, 'convert_textures', {
        files, options: { outputMode: 'dds-folder', existingMode: 'rename', customOutputDir: null },
    });
    assert.deepEqual(report.converted, files.map((f) => f.path));
    assert.deepEqual(report.failed, []);
    for (const [relative, , width, height, fourCC] of fixtures) {
        const folder = path.dirname(path.join(mods, ...relative.split('\\')));
        const stem = path.basename(relative.split('\\').pop()).replace(/\.[^.]*$/, '');
        const output = report.outputs.find((o) => o.source === `${modsText}\\${relative}`);
        assert.equal(output.output, winPath(path.join(folder, 'DDS Output', `${stem}.dds`)));
        checkDds(path.join(folder, 'DDS Output', `${stem}.dds`), fourCC, width, height);
        assert.equal(output.compression, fourCC === 'DXT1' ? 'DXT1 / BC1' : 'DXT5 / BC3');
    }
});

test('texmint.exe picks each texture\'s mipmaps with texconv.exe, and compares the result level by level', () => {
    const maps = path.join(work, 'maps');
    fs.mkdirSync(maps, { recursive: true });
    fs.writeFileSync(path.join(maps, 'rock_n.png'), png(16, 16, (x) => (x % 2 ? [150, 128, 250, 255] : [128, 106, 250, 255])));
    fs.writeFileSync(path.join(maps, 'leaves.png'), png(16, 16, (x) => [60, 140, 40, x < 8 ? 0 : 255]));
    const files = ['rock_n.png', 'leaves.png'].map((name) => ({ ...input(`${winPath(maps)}\\${name}`), type: 'unclassified' }));
    const report = invokeOk(texmint, 'convert_textures', {
        files, options: { outputMode: 'dds-folder', existingMode: 'replace', customOutputDir: null },
    });
    assert.deepEqual(report.outputs.map((o) => o.mips), ['normal', 'cutout']);
    const compared = spawnSync(wine, [texmint, 'compare', '--json', files[0].path, report.outputs[0].output], {
        encoding: 'utf8', env: { ...process.env, WINEDEBUG: '-all' },
    });
    assert.equal(compared.status, 0, compared.stderr);
    const figures = JSON.parse(compared.stdout);
    assert.equal(figures.format, 'DXT1');
    assert.deepEqual(figures.levels.map((l) => l.width), [16, 8, 4, 2, 1]);
    assert.ok(figures.levels.every((l) => l.colourPsnr > 20 && l.alphaPsnr === null), compared.stdout);
});

test('a DDS converted into its own folder keeps the source, however the folder is written', () => {
    const source = `${modsText}\\DDS Output\\paint.dds`;
    const before = fs.readFileSync(path.join(mods, 'DDS Output', 'paint.dds'));
    const spellings = [
        { outputMode: 'same', existingMode: 'replace', customOutputDir: null },
        { outputMode: 'custom', existingMode: 'replace',
          customOutputDir: `${modsText.toLowerCase()}/dds output/` },
        { outputMode: 'custom', existingMode: 'replace',
          customOutputDir: `${modsText}\\\\DDS OUTPUT\\.` },
    ];
    for (const options of spellings) {
        const report = invokeOk(texmint, 'convert_textures', { files: [input(source)], options });
        assert.deepEqual(report.converted, [source], JSON.stringify(options));
        assert.match(report.outputs[0].output, /paint_converted\.dds$/, JSON.stringify(options));
        assert.equal(report.outputs[0].compression, 'DXT1 / BC1');
        assert.deepEqual(fs.readFileSync(path.join(mods, 'DDS Output', 'paint.dds')), before);
    }
    // A DXT1 source whose blocks hold no transparent texel is opaque: DXT1 again.
    checkDds(path.join(mods, 'DDS Output', 'paint_converted.dds'), 'DXT1', 64, 32);
});

test('generate_preview renders a TGA to a PNG under the temporary folder', () => {
    const result = invokeOk(texmint, 'generate_preview', { path: `${modsText}\\${fixtures[2][0]}` });
    assert.match(result, /\\QuillmoorTexmint\\previews\\[0-9a-f]{1,16}\\[^\\]+\.png$/i);
    const unix = execFileSync(wine, ['winepath', '-u', result],
                              { encoding: 'utf8', env: { ...process.env, WINEDEBUG: '-all' } }).trim();
    assert.equal(fs.readFileSync(unix).subarray(1, 4).toString('ascii'), 'PNG');
});

test('without texconv.exe beside it, texmint.exe says so in the Windows words', () => {
    const alone = path.join(work, 'alone');
    fs.mkdirSync(alone, { recursive: true });
    fs.copyFileSync(texmint, path.join(alone, 'texmint.exe'));
    for (const [command, args] of [
        ['convert_textures', { files: [input(`${modsText}\\paint.png`)],
                               options: { outputMode: 'same', existingMode: 'rename' } }],
        ['generate_preview', { path: `${modsText}\\${fixtures[2][0]}` }],
    ]) {
        const run = invoke(path.join(alone, 'texmint.exe'), command, args);
        assert.equal(run.status, 1, command);
        assert.equal(run.err, ENGINE_MISSING, command);
    }
});

test('texconv.exe in the current folder or on the search path is not used', () => {
    const alone = path.join(work, 'alone2');
    fs.mkdirSync(alone, { recursive: true });
    fs.copyFileSync(texmint, path.join(alone, 'texmint.exe'));
    const run = invoke(path.join(alone, 'texmint.exe'), 'convert_textures',
                       { files: [input(`${modsText}\\paint.png`)],
                         options: { outputMode: 'same', existingMode: 'rename' } },
                       { cwd: engineFolder, env: { WINEPATH: winPath(engineFolder) } });
    assert.equal(run.status, 1);
    assert.equal(run.err, ENGINE_MISSING);
});

test('a folder named texconv.exe passes the look-up, and each texture then fails', () => {
    const odd = path.join(work, 'odd');
    fs.mkdirSync(path.join(odd, 'texconv.exe'), { recursive: true });
    fs.copyFileSync(texmint, path.join(odd, 'texmint.exe'));
    const source = `${modsText}\\paint.png`;
    const report = invokeOk(path.join(odd, 'texmint.exe'), 'convert_textures', {
        files: [input(source)], options: { outputMode: 'same', existingMode: 'rename' },
    });
    assert.deepEqual(report.converted, []);
    assert.deepEqual(report.failed, [source]);
});

// ---- texture dictionaries
function ytd(args) {
    const run = spawnSync(wine, [texmint, 'ytd', ...args], {
        encoding: 'utf8', env: { ...process.env, WINEDEBUG: '-all' },
    });
    return { status: run.status, out: run.stdout, err: run.stderr.trim() };
}
const samples = new URL('../ytd/samples/', import.meta.url).pathname;

test('texmint.exe ytd packs a folder of sources, lists it and unpacks it', () => {
    const out = path.join(work, 'car.ytd');
    let run = ytd(['pack', modsText, '-o', winPath(out)]);
    assert.equal(run.status, 0, run.err);
    run = ytd(['list', '--json', winPath(out)]);
    assert.equal(run.status, 0, run.err);
    const [listed] = JSON.parse(run.out);
    // The folder's own textures, not its subfolders'.
    const expected = fixtures.filter(([name]) => !name.includes('\\'));
    assert.deepEqual(listed.textures.map((t) => t.name).sort(),
                     expected.map(([name]) => name.replace(/\.[^.]+$/, '')).sort());
    for (const texture of listed.textures) {
        const [, , width, height, fourCC] = expected.find(([n]) => n.startsWith(texture.name + '.'));
        assert.deepEqual([texture.width, texture.height, texture.format], [width, height, fourCC]);
    }
    const unpacked = path.join(work, 'car');
    run = ytd(['unpack', winPath(out), '-o', winPath(unpacked)]);
    assert.equal(run.status, 0, run.err);
    for (const texture of listed.textures) {
        assert.ok(fs.existsSync(path.join(unpacked, `${texture.name}.dds`)), texture.name);
    }
});

test('texmint.exe ytd fits the over-budget sample into "Fitted" and leaves it as it was', () => {
    const name = '25danijelmesec03_FiveM-Car-Pack-1_stradale18.ytd';
    const copy = path.join(work, 'fit', name);
    fs.mkdirSync(path.dirname(copy), { recursive: true });
    fs.copyFileSync(path.join(samples, name), copy);
    const before = fs.readFileSync(copy);
    const run = ytd(['fit', winPath(copy)]);
    assert.equal(run.status, 0, run.err);
    assert.match(run.out, /17\.00 MiB -> 1[0-5]\.\d\d MiB/);
    const fitted = path.join(work, 'fit', 'Fitted', name);
    const [listed] = JSON.parse(ytd(['list', '--json', winPath(fitted)]).out);
    assert.ok(listed.graphicsBytes <= 16 * 1024 * 1024);
    assert.deepEqual(fs.readFileSync(copy), before);
});
