// Questions the page asks in its own modal dialog: the text, a button that
// goes ahead and one that does not (the default, and what Escape gives). The
// element that had the focus has it again afterwards.

/**
 * Shows `text` with the buttons `yes` and `no`; resolves to true when the
 * user chose `yes`. One question at a time: a second one while the first is
 * open is answered no.
 */
export function ask(els, { text, yes, no }) {
  const dialog = els.askDialog;
  if (dialog.open) return Promise.resolve(false);
  const before = document.activeElement;
  els.askText.textContent = text;
  els.askYes.textContent = yes;
  els.askNo.textContent = no;
  dialog.returnValue = "no";
  return new Promise((resolve) => {
    dialog.addEventListener(
      "close",
      () => {
        if (before && before.isConnected && typeof before.focus === "function") before.focus({ preventScroll: true });
        resolve(dialog.returnValue === "yes");
      },
      { once: true },
    );
    dialog.showModal();
    els.askNo.focus();
  });
}
