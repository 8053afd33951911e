// Reading a mail file inside the page, within the same bounds the host keeps so that a hostile
// file cannot hang the page: at most 25 MiB; for an .eml 10,000 parts, 64 levels of parts, 20
// embedded messages deep and 5,000 recipients of one header; an Outlook .msg through its own
// reader and bounds. Bodies come out as plain text only.
import { decodeWords } from 'postal-mime';
import { invalid, refuse, said } from '../value/refusals';
import { isCompoundFile } from './compoundFile';
import { htmlToText } from './htmlText';
import { addressLabel, headerDate, headerFields, mailboxes, normalizeBody, type MailAddress } from './mailHeaders';
import { cleanMessageId, readOutlookMsg, type MsgContent } from './outlookMsg';

export { MOST_RECIPIENTS } from './mailHeaders';
/** Header text with its encoded words (=?charset?B|Q?...?=) decoded. */
export { decodeWords };

export const LARGEST_MAIL_FILE = 26_214_400;
export const MOST_MAIL_PARTS = 10_000;
export const DEEPEST_PART = 64;
export const DEEPEST_EMBEDDED = 20;

export interface MailContent {
  subject: string;
  from: string;
  to: string[];
  cc: string[];
  sent: string | null;
  text: string;
  /** Each attached file's name and size, as the message table keeps them: "offer.pdf (6 KB)". */
  attachments: string[];
  messageId: string;
  /** The bare addresses of sender and recipients, lower-cased, for finding the records they name. */
  addresses: string[];
}

/** A size as the engine words it: bytes, whole KB rounded up, or MB in tenths rounded up. */
export function sizeText(bytes: number): string {
  const kib = 1024;
  const mib = kib * kib;
  if (bytes < kib) return `${bytes} bytes`;
  if (bytes < mib) return `${Math.ceil(bytes / kib)} KB`;
  const tenths = Math.floor(bytes / mib) * 10 + Math.ceil(((bytes % mib) * 10) / mib);
  return tenths % 10 === 0 ? `${tenths / 10} MB` : `${Math.floor(tenths / 10)}.${tenths % 10} MB`;
}

const attachmentLabel = (name: string, size: number) => `${name} (${sizeText(size)})`;

export function tooLarge(name: string, size: number): never {
  const words = sizeText(size);
  refuse(
    invalid(
      `\u201c${name}\u201d is ${words}. A message can be at most 25 MB. Save it without its attachments, or keep it in your mail program.`,
      said('mail.tooLarge', { limit: '25 MB', name, size: words }),
    ),
  );
}

function tooDeep(name: string): never {
  refuse(
    invalid(
      `\u201c${name}\u201d has too many messages or parts inside one another, so it can't be read. Open it in your mail program, and save the message you want on its own.`,
      said('mail.tooDeep', { name }),
    ),
  );
}

function refusal(key: string, name: string, text: string): never {
  refuse(invalid(text, said(key, { name })));
}

const empty = (name: string) => refusal('mail.empty', name, `\u201c${name}\u201d is empty. Save the message from your mail program again.`);
const notAMessage = (name: string) =>
  refusal(
    'mail.notMessage',
    name,
    `\u201c${name}\u201d is not an e-mail message. Save the message from your mail program as a .eml or .msg file, and use that file.`,
  );
const damaged = (name: string) =>
  refusal('mail.damaged', name, `\u201c${name}\u201d is an Outlook file that can't be read. It may be damaged. Save the message from Outlook again.`);

const latin1 = (bytes: Uint8Array) => Array.from(bytes, (b) => String.fromCharCode(b)).join('');

function decodeBytes(bytes: Uint8Array, charset: string): string {
  try {
    return new TextDecoder(charset || 'utf-8').decode(bytes);
  } catch {
    return new TextDecoder('utf-8').decode(bytes);
  }
}

function fromBase64(text: string): Uint8Array {
  let clean = text.replace(/[^A-Za-z0-9+/]/g, '');
  if (clean.length % 4 === 1) clean = clean.slice(0, -1);
  const bin = atob(clean + '='.repeat((4 - (clean.length % 4)) % 4));
  return Uint8Array.from(bin, (c) => c.charCodeAt(0));
}

function fromQuotedPrintable(text: string): Uint8Array {
  const soft = text.replace(/=\r?\n/g, '');
  const out: number[] = [];
  for (let i = 0; i < soft.length; i++) {
    const hex = soft.slice(i + 1, i + 3);
    if (soft[i] === '=' && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      out.push(parseInt(hex, 16));
      i += 2;
    } else out.push(soft.charCodeAt(i) & 0xff);
  }
  return Uint8Array.from(out);
}

interface Part {
  headers: Map<string, string>;
  body: string;
}

function splitPart(raw: string): Part {
  const cut = raw.search(/\r?\n\r?\n/);
  const head = cut < 0 ? raw : raw.slice(0, cut);
  const body = cut < 0 ? '' : raw.slice(cut).replace(/^\r?\n\r?\n/, '');
  return { headers: headerFields(head), body };
}

function param(header: string, name: string): string | null {
  const m = new RegExp(`;\\s*${name}\\*?=\\s*("([^"]*)"|[^;\\s]+)`, 'i').exec(header);
  return m ? (m[2] ?? m[1] ?? null) : null;
}

/** The parts of a multipart body: what lies between boundary lines, up to the closing one. */
function bodyParts(body: string, boundary: string): string[] {
  const line = new RegExp(`(^|\\r?\\n)--${boundary.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}(--)?[ \\t]*(?=\\r?\\n|$)`, 'g');
  const out: string[] = [];
  let from: number | null = null;
  for (const m of body.matchAll(line)) {
    if (from !== null) out.push(body.slice(from, m.index));
    if (m[2] === '--') return out;
    from = m.index + m[0].length;
    from += body.startsWith('\r\n', from) ? 2 : body.startsWith('\n', from) ? 1 : 0;
  }
  return out;
}

/** A part's body as bytes, its transfer encoding undone. */
function partBytes(part: Part): Uint8Array {
  const enc = (part.headers.get('content-transfer-encoding') ?? '').toLowerCase();
  return enc === 'base64'
    ? fromBase64(part.body)
    : enc === 'quoted-printable'
      ? fromQuotedPrintable(part.body)
      : Uint8Array.from(part.body, (c) => c.charCodeAt(0) & 0xff);
}

function bodyText(part: Part): string {
  const type = part.headers.get('content-type') ?? 'text/plain';
  const charset = param(type, 'charset') ?? 'utf-8';
  const bytes = partBytes(part);
  const text = decodeBytes(bytes, charset);
  // Markup is never kept: an HTML body becomes its text.
  if (/^text\/html/i.test(type)) return htmlToText(text);
  return text;
}

function addressList(header: string | undefined): MailAddress[] {
  return header === undefined ? [] : mailboxes(decodeWords(header));
}

function bareAddresses(list: (MailAddress | null)[]): string[] {
  return list.flatMap((x) => (x && x.address.trim() !== '' ? [x.address.trim().toLowerCase()] : []));
}

function fromOutlook(m: MsgContent): MailContent {
  return {
    subject: m.subject,
    from: m.from ? addressLabel(m.from) : '',
    to: m.to.map(addressLabel),
    cc: m.cc.map(addressLabel),
    sent: m.sent,
    text: m.text,
    attachments: m.attachments.map((x) => attachmentLabel(x.name, x.size)),
    messageId: m.messageId ?? '',
    addresses: bareAddresses([m.from, ...m.to, ...m.cc]),
  };
}

export function readMailFile(name: string, bytes: Uint8Array): MailContent {
  if (bytes.length > LARGEST_MAIL_FILE) tooLarge(name, bytes.length);
  if (bytes.every((b) => b === 0x20 || b === 0x09 || b === 0x0a || b === 0x0c || b === 0x0d)) empty(name);
  // A compound file is read as an Outlook message and nothing else, never parsed as text.
  if (isCompoundFile(bytes)) {
    const outlook = readOutlookMsg(bytes);
    if (outlook === 'damaged') return damaged(name);
    if (outlook === 'not_a_message') return notAMessage(name);
    return fromOutlook(outlook);
  }
  const top = splitPart(latin1(bytes));
  if (top.headers.size === 0) notAMessage(name);
  let parts = 0;
  let text: string | null = null;
  let html: string | null = null;
  const attachments: string[] = [];
  const walk = (part: Part, depth: number, embedded: number): void => {
    parts += 1;
    if (parts > MOST_MAIL_PARTS || depth > DEEPEST_PART || embedded > DEEPEST_EMBEDDED) tooDeep(name);
    const type = (part.headers.get('content-type') ?? 'text/plain').toLowerCase();
    const disposition = part.headers.get('content-disposition') ?? '';
    const file = param(disposition, 'filename') ?? param(type, 'name');
    if (/^attachment/i.test(disposition) || (file && !type.startsWith('text/'))) {
      attachments.push(attachmentLabel(decodeWords(file ?? 'attachment'), partBytes(part).length));
      return;
    }
    if (type.startsWith('multipart/')) {
      const boundary = param(part.headers.get('content-type') ?? '', 'boundary');
      if (!boundary) return;
      for (const piece of bodyParts(part.body, boundary)) walk(splitPart(piece), depth + 1, embedded);
      return;
    }
    if (type.startsWith('message/rfc822')) {
      walk(splitPart(part.body), depth + 1, embedded + 1);
      return;
    }
    if (type.startsWith('text/html')) html ??= bodyText(part);
    else if (type.startsWith('text/')) text ??= bodyText(part);
  };
  walk(top, 0, 0);
  const date = top.headers.get('date');
  const from = addressList(top.headers.get('from'))[0] ?? null;
  const to = addressList(top.headers.get('to'));
  const cc = addressList(top.headers.get('cc'));
  return {
    subject: decodeWords(top.headers.get('subject') ?? '').trim(),
    from: from ? addressLabel(from) : '',
    to: to.map(addressLabel),
    cc: cc.map(addressLabel),
    sent: date !== undefined ? headerDate(date) : null,
    text: normalizeBody(text ?? html ?? ''),
    attachments,
    messageId: cleanMessageId(top.headers.get('message-id') ?? ''),
    addresses: bareAddresses([from, ...to, ...cc]),
  };
}

/** The bare address of a mailbox text: what lies between angle brackets, or the text itself. */
export function bareAddress(mailbox: string): string {
  const m = /<([^>]+)>/.exec(mailbox);
  return (m?.[1] ?? mailbox).trim().toLowerCase();
}
