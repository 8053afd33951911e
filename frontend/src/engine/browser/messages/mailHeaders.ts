// Header texts of a mail message read as the engine reads them: mailboxes with a name and an
// address, the Date header by its own words (kept in the time the sender wrote, never moved to
// another zone), and the headers a stored Outlook message arrived with.
import { addressParser } from 'postal-mime';

export interface MailAddress {
  name: string;
  address: string;
}

/** Entries kept of one To or Cc header; the rest are left out. */
export const MOST_RECIPIENTS = 5_000;
// A header longer than this is no date; the bound keeps the scan short on hostile input.
const LONGEST_DATE = 256;

/** "Name <address>", the address alone when the name is the same, else whichever there is. */
export function addressLabel(entry: MailAddress): string {
  const name = entry.name.trim();
  const address = entry.address.trim();
  if (name !== '' && address !== '') return name.toLowerCase() === address.toLowerCase() ? address : `${name} <${address}>`;
  return name === '' ? address : name;
}

/** Line ends made "\n", and white space at the end left out. */
export function normalizeBody(text: string): string {
  return text.replace(/\r\n?/g, '\n').replace(/[\t-\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]+$/, '');
}

/**
 * The mailboxes of an address header whose encoded words are already decoded; groups are flattened.
 * The parsing is postal-mime's, which stays linear on any text; at most MOST_RECIPIENTS are kept.
 */
export function mailboxes(header: string): MailAddress[] {
  const out: MailAddress[] = [];
  for (const parsed of addressParser(header, { flatten: true })) {
    if (out.length >= MOST_RECIPIENTS) break;
    const entry = { name: parsed.name.trim(), address: (parsed.address ?? '').trim() };
    if (addressLabel(entry) !== '') out.push(entry);
  }
  return out;
}

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const DAYS = ['mon', 'tue', 'wed', 'thu', 'fri', 'sat', 'sun'];
const ZONES: Record<string, number> = { ut: 0, utc: 0, gmt: 0, z: 0, uct: 0, est: -5, edt: -4, cst: -6, cdt: -5, mst: -7, mdt: -6, pst: -8, pdt: -7 };

function dateWords(text: string): string[] {
  const words: string[] = [];
  let word = '';
  let comment = 0;
  const flush = () => {
    if (word !== '') words.push(word);
    word = '';
  };
  for (const c of text) {
    if (c === '(') {
      flush();
      comment += 1;
    } else if (c === ')') {
      if (comment > 0) comment -= 1;
    } else if (comment > 0) continue;
    else if (c === ',' || c === ' ' || c === '\t' || c === '\r' || c === '\n') flush();
    else if ((c === '+' || c === '-') && word !== '') {
      flush();
      word += c;
    } else word += c;
  }
  flush();
  return words;
}

function digits(text: string, min: number, max: number): number | null {
  return text.length >= min && text.length <= max && /^[0-9]+$/.test(text) ? Number(text) : null;
}

const monthOf = (w: string) => (w.length >= 3 ? MONTHS.indexOf(w.slice(0, 3).toLowerCase()) + 1 || null : null);

/** A Date header as "YYYY-MM-DD HH:MM:SS" in the time it was written; none when it is no real date. */
export function headerDate(text: string): string | null {
  if (text.length > LONGEST_DATE) return null;
  const words = dateWords(text);
  let i = 0;
  if (words[0] !== undefined && words[0].length >= 3 && DAYS.includes(words[0].slice(0, 3).toLowerCase()) && !/^[0-9]/.test(words[0])) i += 1;
  if (words.length < i + 4) return null;
  let day: number | null;
  let month: number | null;
  if ((day = digits(words[i]!, 1, 2)) !== null && (month = monthOf(words[i + 1]!)) !== null) {
    // day then month
  } else if ((day = digits(words[i + 1]!, 1, 2)) !== null && (month = monthOf(words[i]!)) !== null) {
    // month then day, as some old mailers write it
  } else return null;
  const yearWord = words[i + 2]!;
  let year = digits(yearWord, 2, 4);
  if (year === null) return null;
  if (yearWord.length === 2) year += year < 50 ? 2000 : 1900;
  else if (yearWord.length === 3) year += 1900;
  const parts = words[i + 3]!.split(':');
  if (parts.length < 2 || parts.length > 3) return null;
  const clock = parts.map((p) => digits(p, 1, 2));
  if (clock.some((n) => n === null)) return null;
  const [hour, minute, second = 0] = clock as number[];
  const zone = words[i + 4];
  if (zone !== undefined) {
    const signed = /^[+-]([0-9]{2})([0-9]{2})$/.exec(zone);
    if (!signed && ZONES[zone.toLowerCase()] === undefined) return null;
  }
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return null;
  const lastDay = new Date(Date.UTC(2000, month, 0)).getUTCDate();
  const leap = month === 2 && day === 29 ? (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 : true;
  if (day > (month === 2 ? 29 : lastDay) || !leap) return null;
  if (hour! > 23 || minute! > 59 || second > 59) return null;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${String(year).padStart(4, '0')}-${two(month)}-${two(day)} ${two(hour!)}:${two(minute!)}:${two(second)}`;
}

/** Header name (lower case) to its first value, with folded lines joined. */
export function headerFields(head: string): Map<string, string> {
  const headers = new Map<string, string>();
  for (const line of head.replace(/\r?\n[ \t]+/g, ' ').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon <= 0) continue;
    const name = line.slice(0, colon).trim().toLowerCase();
    if (!headers.has(name)) headers.set(name, line.slice(colon + 1).trim());
  }
  return headers;
}

export interface HeaderBlock {
  from: MailAddress | null;
  to: MailAddress[] | null;
  cc: MailAddress[] | null;
  sent: string | null;
  messageId: string | null;
}

/** What the headers of a block say, each only where it says something. */
export function headerBlock(block: string, decode: (text: string) => string = (t) => t): HeaderBlock | null {
  const headers = headerFields(block.split(/\r?\n\r?\n/)[0] ?? '');
  if (headers.size === 0) return null;
  const list = (name: string) => {
    // A header that is there speaks, even when it names no one.
    const h = headers.get(name);
    return h === undefined ? null : mailboxes(decode(h));
  };
  const id = headers.get('message-id')?.trim().replace(/^<+/, '').replace(/>+$/, '').trim();
  const date = headers.get('date');
  return { from: list('from')?.[0] ?? null, to: list('to'), cc: list('cc'), sent: date !== undefined ? headerDate(date) : null, messageId: id ? id : null };
}
