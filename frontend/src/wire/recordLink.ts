// Record links of the program's own scheme: reading, writing and telling them apart.

export interface RecordLink {
  kind: 'record' | 'table';
  database: string;
  table: string;
  record?: number;
  form?: string;
  databaseName?: string;
  tableName?: string;
  made?: string;
}

/** Unicode white space except U+0085, and the byte-order mark. */
const linkSpace = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]/u;
const linkSpaceEnds =
  /^[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+|[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]+$/gu;

export function trimLink(text: string): string {
  return text.replace(linkSpaceEnds, '');
}

export function normalizeDatabaseId(text: string): string | null {
  const n = text.replace(/-/g, '').replace(/[A-Z]/g, (c) => c.toLowerCase());
  return /^[0-9a-f]{32}$/.test(n) ? n : null;
}

export function decodeLinkPart(text: string): string | null {
  const bytes: number[] = [];
  for (let i = 0; i < text.length;) {
    if (text[i] === '%') {
      const hex = text.slice(i + 1, i + 3);
      if (!/^[0-9a-fA-F]{2}$/.test(hex)) return null;
      bytes.push(parseInt(hex, 16));
      i += 3;
    } else {
      const cp = text.codePointAt(i)!;
      const ch = String.fromCodePoint(cp);
      bytes.push(...new TextEncoder().encode(ch));
      i += ch.length;
    }
  }
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(bytes));
  } catch {
    return null;
  }
}

export function isLinkTableIdent(text: string): boolean {
  return /^[\p{Alphabetic}\p{N}_]+$/u.test(text);
}

/** Reads a record or table link; null when the text is no record link. */
export function readRecordLink(text: string): RecordLink | null {
  const t = trimLink(text);
  if (!/^velk:\/\//i.test(t) || linkSpace.test(t)) return null;
  const rest = t.slice(7).split('#')[0]!;
  const q = rest.indexOf('?');
  let path = q >= 0 ? rest.slice(0, q) : rest;
  const query = q >= 0 ? rest.slice(q + 1) : '';
  if (path.endsWith('/')) path = path.slice(0, -1);
  const segments: string[] = [];
  for (const raw of path.split('/')) {
    const s = decodeLinkPart(raw);
    if (s === null) return null;
    segments.push(s);
  }
  const kind = segments[0]?.toLowerCase();
  const database = normalizeDatabaseId(segments[1] ?? '');
  const table = segments[2] ?? '';
  if (!database || !isLinkTableIdent(table)) return null;
  const values: Record<string, string> = {};
  if (query !== '') {
    for (const pair of query.split('&')) {
      const eq = pair.indexOf('=');
      const key = decodeLinkPart((eq >= 0 ? pair.slice(0, eq) : pair).replace(/\+/g, ' '));
      const value = decodeLinkPart((eq >= 0 ? pair.slice(eq + 1) : '').replace(/\+/g, ' '));
      if (key === null || value === null) return null;
      if (value !== '') values[key] = value;
    }
  }
  const link: RecordLink = { kind: 'table', database, table };
  if (kind === 'record' && segments.length === 4) {
    const id = segments[3]!;
    if (!/^[1-9]\d{0,15}$/.test(id) || Number(id) >= 9007199254740992) return null;
    link.kind = 'record';
    link.record = Number(id);
  } else if (!(kind === 'table' && segments.length === 3)) return null;
  if (values.form) link.form = values.form;
  if (values.db) link.databaseName = values.db;
  if (values.table) link.tableName = values.table;
  if (values.made) link.made = values.made;
  return link;
}

function encodePart(text: string): string {
  return [...new TextEncoder().encode(text)]
    .map((b) => {
      const c = String.fromCharCode(b);
      return /[A-Za-z0-9\-_.~]/.test(c) ? c : `%${b.toString(16).toUpperCase().padStart(2, '0')}`;
    })
    .join('');
}

export function writeRecordLink(link: RecordLink): string {
  const id = normalizeDatabaseId(link.database) ?? link.database;
  let out = `velk://${link.kind}/${encodePart(id)}/${encodePart(link.table)}`;
  if (link.kind === 'record') out += `/${link.record}`;
  const pairs: string[] = [];
  if (link.form) pairs.push(`form=${encodePart(link.form)}`);
  if (link.databaseName) pairs.push(`db=${encodePart(link.databaseName)}`);
  if (link.tableName) pairs.push(`table=${encodePart(link.tableName)}`);
  if (link.kind === 'record' && link.made) pairs.push(`made=${encodePart(link.made)}`);
  return pairs.length ? `${out}?${pairs.join('&')}` : out;
}

/** A link of a kind this version does not know yet, for a database it could name. */
export function isNewerLink(text: string): boolean {
  const t = text.trim();
  if (!/^velk:\/\//i.test(t) || /\s/.test(t)) return false;
  const path = t.slice(7).split(/[?#]/)[0]!;
  const [first = '', second = ''] = path.split('/');
  const word = first.toLowerCase();
  return /^[a-z][a-z0-9-]*$/.test(word) && word !== 'record' && word !== 'table' && normalizeDatabaseId(second) !== null;
}

/** Names from a link cleaned for display: no control or format characters, trimmed, at most 80 characters. */
export function cleanLinkName(text: string): string {
  const clean = text.replace(/[\p{Cc}\p{Cf}]/gu, '').trim();
  const chars = [...clean];
  return chars.length > 80 ? `${chars.slice(0, 79).join('')}…` : clean;
}
