// The print rule of the sheets on screen: every mounted set of sheets registers its rule, and the one
// style element in the document head holds the rule of the newest one still mounted.
const registered: { id: number; rule: string }[] = [];
let next = 0;

function apply(doc: Document): void {
  let style = doc.head.querySelector<HTMLStyleElement>('style[data-report-page]');
  const newest = registered[registered.length - 1];
  if (!newest) {
    style?.remove();
    return;
  }
  if (!style) {
    style = doc.createElement('style');
    style.dataset.reportPage = '';
    // The page's security policy admits only style elements that carry the nonce its own style carries.
    const nonce = doc.querySelector<HTMLStyleElement>('style[nonce]')?.nonce;
    if (nonce) style.nonce = nonce;
    doc.head.appendChild(style);
  }
  style.textContent = newest.rule;
}

/** Registers a rule; the returned function changes it, and `withdraw` takes it away. */
export function registerPageRule(rule: string, doc: Document = document): { change(rule: string): void; withdraw(): void } {
  const entry = { id: ++next, rule };
  registered.push(entry);
  apply(doc);
  return {
    change(rule: string) {
      const at = registered.findIndex((r) => r.id === entry.id);
      if (at < 0) return;
      // A changed rule is the newest registration.
      registered.splice(at, 1);
      registered.push({ id: entry.id, rule });
      apply(doc);
    },
    withdraw() {
      const at = registered.findIndex((r) => r.id === entry.id);
      if (at >= 0) registered.splice(at, 1);
      apply(doc);
    },
  };
}
