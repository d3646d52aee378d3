// The fixed lists of the page: extensions, texture types, filters and the
// options of every drop-down, value first and visible text second.

export const SUPPORTED_EXTS = ["png", "jpg", "jpeg", "tga", "bmp", "dds"];
export const DISPLAYABLE_EXTS = ["png", "jpg", "jpeg", "bmp"];
export const PREVIEW_EXTS = ["tga", "dds"];

export const TYPES = [
  ["diffuse", "Diffuse"],
  ["normal", "Normal"],
  ["specular", "Specular"],
  ["emissive", "Emissive"],
  ["unclassified", "Unclassified"],
];

export const FILTERS = [
  ["all", "All"],
  ["ready", "Ready"],
  ["review", "Needs Review"],
  ["alpha", "Has Alpha"],
  ["no-alpha", "No Alpha"],
  ["diffuse", "Diffuse"],
  ["normal", "Normal"],
  ["specular", "Specular"],
  ["emissive", "Emissive"],
  ["converted", "Converted"],
  ["failed", "Failed"],
];

const SIZES = [
  ["original", "Keep Original"],
  ["512", "512"],
  ["1024", "1K / 1024"],
  ["2048", "2K / 2048"],
  ["4096", "4K / 4096"],
  ["pow2", "Nearest Power of Two"],
  ["max512", "Up to 512"],
  ["max1024", "Up to 1024"],
  ["max2048", "Up to 2048"],
  ["max4096", "Up to 4096"],
];

const upTo = (n) => `Halves width and height together until the longer side is at most ${n}: never enlarges, keeps the aspect ratio`;

/** What a size choice does, shown as its option's tooltip and the list's. */
export const SIZE_HINTS = {
  original: "Keeps the texture's own width and height",
  512: "Stretches or shrinks to 512×512, whatever the texture's shape",
  1024: "Stretches or shrinks to 1024×1024, whatever the texture's shape",
  2048: "Stretches or shrinks to 2048×2048, whatever the texture's shape",
  4096: "Stretches or shrinks to 4096×4096, whatever the texture's shape",
  pow2: "The longer side to the power of two at or below it; the shorter side to the power of two that keeps the aspect ratio closest (it may grow)",
  max512: upTo(512),
  max1024: upTo(1024),
  max2048: upTo(2048),
  max4096: upTo(4096),
  custom: "The width and height you enter",
};

// Option lists by element id; every row's type list uses `typeSelect`'s options.
/** What a conversion writes (`ConvertOptions.pack`). */
export const PACK_MODES = [
  ["none", "DDS files"],
  ["ytd", "One .ytd per folder"],
];

/** Where "Fit under 16 MiB" writes a texture dictionary. */
export const FIT_OUTPUTS = [
  ["fitted", "Into “Fitted” beside it"],
  ["custom", "Into a folder…"],
  ["in-place", "Replace it (keep .orig)"],
];

export const SELECT_OPTIONS = {
  packMode: PACK_MODES,
  bulkType: [["", "Type…"], ["auto", "Auto Detect"], ...TYPES],
  bulkResolution: [["", "Size…"], ...SIZES],
  bulkAlpha: [["", "Alpha…"], ["auto", "Auto Detect"], ["yes", "Has Alpha"], ["no", "No Alpha"]],
  typeSelect: TYPES,
  resolution: [...SIZES, ["custom", "Custom"]],
  compression: [["auto", "Auto (Recommended)"], ["bc1", "DXT1 / BC1"], ["bc3", "DXT5 / BC3"]],
  outputMode: [["dds-folder", "DDS Output folder"], ["same", "Same folder"], ["custom", "Choose folder…"]],
  existing: [["rename", "Create a Copy"], ["replace", "Replace Existing"], ["skip", "Skip Existing"]],
};

// Tooltips of the options, by element id.
export const SELECT_HINTS = { bulkResolution: SIZE_HINTS, resolution: SIZE_HINTS };

export const ENTRY_DEFAULTS = {
  resolution: "original",
  customWidth: 1024,
  customHeight: 1024,
  compression: "auto",
  alphaMode: "auto",
  mips: "auto",
};

export const DROP_TEXT = {
  idle: ["Drop textures or a folder here", "PNG · JPG · JPEG · TGA · BMP · DDS"],
  loading: "Loading textures…",
};

export const CONVERT_LABEL = "CONVERT TO DDS →";

/** Resolution choices that ask for a square of that edge length. */
export const SQUARE_PRESETS = ["512", "1024", "2048", "4096"];

export const CHOOSERS = {
  files: {
    multiple: true,
    directory: false,
    title: "Add FiveM textures",
    filters: [{ name: "Textures", extensions: [...SUPPORTED_EXTS, "ytd"] }],
  },
  folder: { multiple: false, directory: true, recursive: true, title: "Add texture folder" },
  output: { multiple: false, directory: true, title: "Choose DDS output folder" },
};
