// Which cell values get a button that opens them, and what the button opens.
import type { Value } from '../../wire/protocol';
import { readRecordLink, type RecordLink } from '../../wire/recordLink';

const email = /^[\p{L}\p{N}`.!#$%&'*+/=?^_{|}~-]+@(?:[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?\.)+\p{L}{2,}$/u;

function textOf(value: Value | string): string | null {
  if (typeof value === 'string') return value;
  return value.type === 'text' ? value.value : null;
}

/** The address a value opens, or null. `added` are this computer's added kinds, in lower case. */
export function openableAddress(value: Value | string, added: readonly string[]): string | null {
  const raw = textOf(value);
  if (raw === null) return null;
  const v = raw.trim();
  const tel = /^tel:\s*(\+?[\d\s().-]*\d[\d\s().-]*)$/i.exec(v);
  if (tel) return `tel:${tel[1]!.replace(/\s/g, '')}`;
  if (v === '' || /\s/u.test(v)) return null;
  const prefix = /^(https?:\/\/|mailto:|file:\/\/)/i.exec(v);
  if (prefix) return v.length > prefix[0].length ? v : null;
  if (email.test(v)) return `mailto:${v}`;
  const kind = /^([A-Za-z][A-Za-z0-9+.-]*):./.exec(v);
  if (kind && added.includes(kind[1]!.toLowerCase())) return v;
  return null;
}

export function recordLinkInValue(value: Value | string): RecordLink | null {
  const text = textOf(value);
  return text === null ? null : readRecordLink(text);
}
