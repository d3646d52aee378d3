// Small image files made on the spot (PNG, BMP) and the colour functions the page's tests use.
// Pixels come from a function (x, y) => [r, g, b, a].

export { bmp, png } from "../../support/images.mjs";

// Colour functions used by the fixtures.
export const flat = (rgba) => () => rgba;
export const normalBlue = flat([128, 128, 255, 255]);
export const warmOpaque = (x, y) => [180 + (x % 40), 90 + (y % 30), 40, 255];
export const cutOut = (x, y) => [200, 60, 60, (x + y) % 2 === 0 ? 0 : 255];
