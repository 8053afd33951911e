// Widths of texts in a sheet's font: measured on a canvas where there is one, else estimated per character.
export type Measure = (text: string, bold: boolean) => number;

function isWide(code: number): boolean {
  if (code < 4352) return false;
  return (
    (code >= 0x1100 && code <= 0x115f) ||
    (code >= 0x2e80 && code <= 0xa4cf) ||
    (code >= 0xac00 && code <= 0xd7a3) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xfe10 && code <= 0xfe6f) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6)
  );
}

const broad = new Set(['@', 'M', 'W', 'm', 'w', '%']);
const narrow = new Set(['.', ',', ':', ';', "'", '’', '|', '!', 'i', 'l']);

/** A width estimated per character, in px, at a font size. */
export function estimateWidth(text: string, size: number, bold: boolean): number {
  let ems = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0)!;
    if (isWide(code)) ems += 1;
    else if ((ch >= 'A' && ch <= 'Z') || broad.has(ch)) ems += 0.72;
    else if (/\s/.test(ch) || narrow.has(ch)) ems += 0.3;
    else ems += 0.58;
  }
  return ems * size * (bold ? 1.08 : 1);
}

/** A measure for one font size and family, cached per weight and text for its life. */
export function makeMeasure(size: number, family: string | null, doc: Document | null = globalThis.document ?? null): Measure {
  const cache = new Map<string, number>();
  let context: CanvasRenderingContext2D | null = null;
  try {
    const canvas = doc?.createElement('canvas');
    // jsdom answers getContext with nothing (and a message); only a real canvas measures.
    context = canvas && !/jsdom/i.test(globalThis.navigator?.userAgent ?? '') ? canvas.getContext('2d') : null;
  } catch {
    context = null;
  }
  const font = family || 'system-ui, sans-serif';
  return (text, bold) => {
    const key = `${bold ? 1 : 0}${text}`;
    const known = cache.get(key);
    if (known !== undefined) return known;
    let width: number;
    if (context) {
      context.font = `${bold ? 600 : 400} ${size}px ${font}`;
      width = context.measureText(text).width * 1.04 + 1;
    } else width = estimateWidth(text, size, bold);
    cache.set(key, width);
    return width;
  };
}
