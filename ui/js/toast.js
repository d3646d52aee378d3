// The short-lived notice at the bottom right. A new message replaces the
// shown one at once and gets its own 3 seconds.

export const TOAST_MS = 3000;

export function createToaster(el) {
  let timer = null;
  return function showToast(message) {
    clearTimeout(timer);
    el.textContent = message;
    el.classList.add("show");
    timer = setTimeout(() => el.classList.remove("show"), TOAST_MS);
  };
}
