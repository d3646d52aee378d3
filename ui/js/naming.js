// Guessing a texture's type from its file name. A word token counts only
// between delimiters (start or end of the stem, underscore, hyphen, dot or
// white space); a one-letter token likewise, except that white space does not
// delimit it ("wall n" is no normal map).

const word = (tokens) => new RegExp(`(^|[_\\-.\\s])(${tokens})([_\\-.\\s]|$)`, "i");
const letter = (ch) => new RegExp(`(^|[_\\-.])${ch}([_\\-.]|$)`, "i");

// Tried in this order; the first kind with a matching pattern wins.
const NAME_RULES = [
  ["normal", [word("normal|normalmap|normal_map|nrm|norm"), letter("n")]],
  ["specular", [word("specular|spec|specmap|gloss"), letter("s")]],
  ["emissive", [word("emissive|emission|emit|glow|illum")]],
  ["diffuse", [word("diffuse|diff|albedo|basecolor|base_color|color|colour|col"), letter("d")]],
];

/** The name without its last extension: "a.b.png" gives "a.b", ".png" gives "". */
export function stemOf(name) {
  return String(name).replace(/\.[^.]+$/, "");
}

/** { type, confidence } for a file name. */
export function detectTypeFromName(name) {
  const stem = stemOf(name);
  for (const [type, patterns] of NAME_RULES) {
    if (patterns.some((pattern) => pattern.test(stem))) return { type, confidence: "high" };
  }
  return { type: "unclassified", confidence: "none" };
}
