// An HTML body made text as the engine makes it: the parsed tree walked without recursion, white
// space collapsed outside <pre>, a line per block and per <br>, table cells apart by a blank, and
// what is never shown (head, scripts, styles) left out. The parsed document is never put into the
// page, so no markup of a message reaches the screen.

const SKIPPED = new Set(['head', 'script', 'style', 'title', 'template', 'noscript']);
const BLOCKS = new Set([
  'p',
  'div',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'ul',
  'ol',
  'li',
  'tr',
  'table',
  'blockquote',
  'pre',
  'hr',
  'section',
  'article',
  'header',
  'footer',
  'dl',
  'dt',
  'dd',
  'form',
  'fieldset',
  'address',
  'nav',
  'aside',
  'body',
  'center',
]);

class TextSink {
  private out = '';
  private pendingSpace = false;

  text(t: string, keepSpaces: boolean) {
    for (const c of t) {
      const space = c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
      if (keepSpaces) {
        if (c === '\r') continue;
        if (c === '\n') this.lineEnd();
        else this.out += c;
      } else if (space) this.pendingSpace = !this.atLineStart();
      else {
        if (this.pendingSpace) this.out += ' ';
        this.pendingSpace = false;
        this.out += c;
      }
    }
  }
  lineEnd() {
    this.pendingSpace = false;
    this.trimLine();
    this.out += '\n';
  }
  block() {
    this.pendingSpace = false;
    this.trimLine();
    if (this.out !== '' && !this.out.endsWith('\n')) this.out += '\n';
  }
  cell() {
    this.pendingSpace = !this.atLineStart();
  }
  finish(): string {
    this.trimLine();
    return this.out.replace(/\n+$/, '');
  }
  private atLineStart() {
    return this.out === '' || this.out.endsWith('\n');
  }
  private trimLine() {
    this.out = this.out.replace(/[ \t]+$/, '');
  }
}

export function htmlToText(html: string): string {
  if (html === '') return '';
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const sink = new TextSink();
  const nameOf = (n: Node) => (n.nodeType === Node.ELEMENT_NODE ? (n as Element).localName : '');
  const rootNode: Node = doc.documentElement;
  let node: Node | null = rootNode;
  let inPre = 0;
  while (node) {
    let descend = false;
    if (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE) sink.text(node.nodeValue ?? '', inPre > 0);
    else if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED.has(nameOf(node))) {
      const name = nameOf(node);
      if (name === 'br') sink.lineEnd();
      else if (name === 'td' || name === 'th') sink.cell();
      else if (BLOCKS.has(name)) sink.block();
      if (name === 'pre') inPre += 1;
      descend = node.firstChild !== null;
    }
    if (descend) {
      node = node.firstChild;
      continue;
    }
    // Up until a node has a next sibling, closing the blocks left on the way.
    while (node) {
      if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED.has(nameOf(node))) {
        if (BLOCKS.has(nameOf(node))) sink.block();
        if (nameOf(node) === 'pre' && inPre > 0) inPre -= 1;
      }
      if (node === rootNode) {
        node = null;
        break;
      }
      if (node.nextSibling) {
        node = node.nextSibling;
        break;
      }
      node = node.parentNode;
    }
  }
  return sink.finish();
}
