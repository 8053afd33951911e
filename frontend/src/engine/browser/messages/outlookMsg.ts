// An Outlook .msg read inside the page: the message storage's subject, sender, times and bodies,
// its recipient and attachment storages, and the Internet headers it arrived with, which win over
// the properties when they say who sent and received it, when and with which Message-ID. Reads
// are paid from a budget of twice the file's length, and a message of more than 1,000 recipients
// or attachments, or one whose storages would cost too many look-ups, is damaged.
import { CompoundFile, type CompoundEntry } from './compoundFile';
import { htmlToText } from './htmlText';
import { addressLabel, headerBlock, normalizeBody, type MailAddress } from './mailHeaders';

export const MOST_MSG_RECIPIENTS = 1_000;
export const MOST_MSG_ATTACHMENTS = 1_000;
const MOST_STORAGE_WEIGHT = 4_000_000;
const MOST_SHORT_TEXT = 4_096;
const MOST_SUBJECT = 16_384;
const MOST_DISPLAY_LIST = 65_536;
const MOST_DISPLAY_NAMES = 1_000;
const RECIPIENT_PREFIX = '__recip_version1.0_#';
const ATTACHMENT_PREFIX = '__attach_version1.0_#';
const PROPERTIES = '__properties_version1.0';

const ID = {
  subject: 0x0037,
  transportHeaders: 0x007d,
  messageId: 0x1035,
  submitTime: 0x0039,
  deliveryTime: 0x0e06,
  senderName: 0x0c1a,
  sentForName: 0x0042,
  senderSmtp: 0x5d01,
  senderAddressType: 0x0c1e,
  senderAddress: 0x0c1f,
  sentForSmtp: 0x5d02,
  sentForAddress: 0x0065,
  displayTo: 0x0e04,
  displayCc: 0x0e03,
  body: 0x1000,
  html: 0x1013,
  messageCodePage: 0x3ffd,
  internetCodePage: 0x3fde,
  recipientType: 0x0c15,
  displayName: 0x3001,
  smtpAddress: 0x39fe,
  addressType: 0x3002,
  address: 0x3003,
  longFileName: 0x3707,
  fileName: 0x3704,
  attachSize: 0x0e20,
} as const;
const TYPE_LONG = 0x0003;
const TYPE_TIME = 0x0040;
const TYPE_UNICODE = 0x001f;
const TYPE_8BIT = 0x001e;

export interface MsgContent {
  subject: string;
  from: MailAddress | null;
  to: MailAddress[];
  cc: MailAddress[];
  sent: string | null;
  messageId: string | null;
  text: string;
  attachments: { name: string; size: number }[];
}

/** Why a compound file gave no message: not one at all, or one that cannot be read. */
export type MsgProblem = 'not_a_message' | 'damaged';

class OverBudget extends Error {}

interface Storage {
  path: string;
  streams: Map<string, CompoundEntry>;
  storages: string[];
  properties: Map<number, { type: number; value: Uint8Array }>;
  codePage: MsgCodePage;
}

/**
 * How a message's 8-bit strings are decoded. Some writers store them in UTF-8 and say so with code
 * page 65001 in one of the two code page properties; others say 65001 over strings that are in the
 * Windows code page all the same. So when UTF-8 is said, a string that is valid UTF-8 reads as UTF-8,
 * and any other in `page`: the other property's code page, or 1252.
 */
interface MsgCodePage {
  page: number;
  utf8Said: boolean;
}
const UTF8_PAGE = 65001;
const plainCodePage = (): MsgCodePage => ({ page: 1252, utf8Said: false });

function isValidUtf8(bytes: Uint8Array): boolean {
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    return true;
  } catch {
    return false;
  }
}

/** An 8-bit string in the code page above. */
function decodeMsgText(bytes: Uint8Array, codePage: MsgCodePage): string {
  if (codePage.utf8Said && isValidUtf8(bytes)) return decodeCodePage(bytes, UTF8_PAGE);
  return decodeCodePage(bytes, codePage.page);
}

const isControl = (c: number) => (c < 0x20 && c !== 0x09 && c !== 0x0d && c !== 0x0a) || c === 0x7f;

/** Bytes of a "UTF-16" stream that are 8-bit UTF-8 text, as some writers store them. */
function utf8InUtf16Stream(bytes: Uint8Array): boolean {
  let end = bytes.length;
  while (end > 0 && bytes[end - 1] === 0) end--;
  const text = bytes.subarray(0, end);
  if (text.length < 2 || !isValidUtf8(text)) return false;
  let beyondAscii = false;
  for (const c of text) {
    if (c === 0 || isControl(c)) return false;
    beyondAscii ||= c >= 0x80;
  }
  return beyondAscii;
}

/** The web's encoding label for a Windows code page; what Windows wrote with its extensions reads as written. */
function codePageLabel(page: number): string {
  const labels: Record<number, string> = {
    874: 'windows-874',
    932: 'shift_jis',
    936: 'gb18030',
    949: 'euc-kr',
    950: 'big5',
    1200: 'utf-16le',
    1250: 'windows-1250',
    1251: 'windows-1251',
    1252: 'windows-1252',
    1253: 'windows-1253',
    1254: 'windows-1254',
    1255: 'windows-1255',
    1256: 'windows-1256',
    1257: 'windows-1257',
    1258: 'windows-1258',
    20866: 'koi8-r',
    21866: 'koi8-u',
    28591: 'windows-1252',
    28592: 'iso-8859-2',
    28593: 'iso-8859-3',
    28594: 'iso-8859-4',
    28595: 'iso-8859-5',
    28596: 'iso-8859-6',
    28597: 'iso-8859-7',
    28598: 'iso-8859-8',
    28603: 'iso-8859-13',
    28605: 'iso-8859-15',
    50220: 'iso-2022-jp',
    50221: 'iso-2022-jp',
    50222: 'iso-2022-jp',
    51932: 'euc-jp',
    54936: 'gb18030',
    65001: 'utf-8',
  };
  return labels[page] ?? 'windows-1252';
}

/** Bytes in a code page; a byte-order mark wins over it. */
export function decodeCodePage(bytes: Uint8Array, page: number): string {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return new TextDecoder('utf-8').decode(bytes.subarray(3));
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  return new TextDecoder(codePageLabel(page), { ignoreBOM: true }).decode(bytes);
}

const hex4 = (n: number) => n.toString(16).toUpperCase().padStart(4, '0');
const streamName = (id: number, type: number) => `__substg1.0_${hex4(id)}${hex4(type)}`;

class MsgReader {
  constructor(
    readonly file: CompoundFile,
    private budget: number,
  ) {}

  storage(path: string, headerSize: number, codePage: MsgCodePage = plainCodePage()): Storage | null {
    const entries = this.file.children(path);
    if (!entries) return null;
    const s: Storage = { path, streams: new Map(), storages: [], properties: new Map(), codePage };
    for (const e of entries) {
      if (e.stream) s.streams.set(e.name.toUpperCase(), e);
      else s.storages.push(e.name);
    }
    s.storages.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
    const props = this.stream(s, PROPERTIES);
    if (!props) return null;
    const view = new DataView(props.buffer, props.byteOffset, props.byteLength);
    for (let at = headerSize; at + 16 <= props.length; at += 16) {
      s.properties.set(view.getUint16(at + 2, true), { type: view.getUint16(at, true), value: props.slice(at + 8, at + 16) });
    }
    return s;
  }

  /** At most `most` bytes of a stream, paid from the budget; null when it is missing. */
  stream(s: Storage, name: string, most?: number): Uint8Array | null {
    const e = s.streams.get(name.toUpperCase());
    if (!e) return null;
    const count = most === undefined ? e.size : Math.min(most, e.size);
    if (this.budget < count) throw new OverBudget();
    this.budget -= count;
    return this.file.read(e, count);
  }

  /** A string property from its UTF-16 stream, else its 8-bit stream in the storage's code page. */
  text(s: Storage, id: number, most?: number): string | null {
    const wide = this.stream(s, streamName(id, TYPE_UNICODE), most);
    let text: string;
    if (wide) {
      text = utf8InUtf16Stream(wide) ? decodeCodePage(wide, UTF8_PAGE) : new TextDecoder('utf-16le').decode(wide.subarray(0, wide.length - (wide.length % 2)));
    } else {
      const narrow = this.stream(s, streamName(id, TYPE_8BIT), most);
      if (!narrow) return null;
      text = decodeMsgText(narrow, s.codePage);
    }
    text = text.replace(/\0+$/, '').trim();
    return text === '' ? null : text;
  }
}

function long(s: Storage, id: number): number | null {
  const p = s.properties.get(id);
  if (!p || p.type !== TYPE_LONG) return null;
  return new DataView(p.value.buffer, p.value.byteOffset, 8).getInt32(0, true);
}

/** A time property (100 ns ticks since 1601, UTC) as "YYYY-MM-DD HH:MM:SS"; none for 0 or beyond the years 1 to 9999. */
function time(s: Storage, id: number): string | null {
  const p = s.properties.get(id);
  if (!p || p.type !== TYPE_TIME) return null;
  const ticks = new DataView(p.value.buffer, p.value.byteOffset, 8).getBigUint64(0, true);
  if (ticks === 0n) return null;
  const seconds = Number(ticks / 10_000_000n) - 11_644_473_600;
  const d = new Date(seconds * 1000);
  const year = d.getUTCFullYear();
  if (Number.isNaN(year) || year < 1 || year > 9999) return null;
  const two = (n: number) => String(n).padStart(2, '0');
  return `${String(year).padStart(4, '0')}-${two(d.getUTCMonth() + 1)}-${two(d.getUTCDate())} ${two(d.getUTCHours())}:${two(d.getUTCMinutes())}:${two(d.getUTCSeconds())}`;
}

const holdsAt = (t: string | null) => t !== null && t.includes('@');
const smtpOnly = (t: string | null) => t !== null && t.toLowerCase() === 'smtp';

function sender(r: MsgReader, m: Storage): MailAddress | null {
  const text = (id: number) => r.text(m, id, MOST_SHORT_TEXT);
  const name = text(ID.senderName) ?? text(ID.sentForName);
  let address = text(ID.senderSmtp);
  if (address === null && smtpOnly(text(ID.senderAddressType))) address = text(ID.senderAddress);
  address ??= text(ID.sentForSmtp);
  if (address === null) {
    address = text(ID.sentForAddress);
    if (!holdsAt(address)) address = null;
  }
  const out = { name: name ?? '', address: address ?? '' };
  return addressLabel(out) === '' ? null : out;
}

function recipients(r: MsgReader, paths: string[], codePage: MsgCodePage) {
  const to: MailAddress[] = [];
  const cc: MailAddress[] = [];
  for (const path of paths) {
    const s = r.storage(path, 8, codePage);
    if (!s) continue;
    const text = (id: number) => r.text(s, id, MOST_SHORT_TEXT);
    const type = (long(s, ID.recipientType) ?? 1) & 0xf;
    const name = text(ID.displayName);
    let address = text(ID.smtpAddress);
    if (address === null) {
      address = text(ID.address);
      if (address !== null && !smtpOnly(text(ID.addressType)) && !holdsAt(address)) address = null;
    }
    const entry = { name: name ?? '', address: address ?? '' };
    if (addressLabel(entry) === '') continue;
    if (type === 1) to.push(entry);
    if (type === 2) cc.push(entry);
  }
  return { to, cc };
}

function attachments(r: MsgReader, paths: string[], codePage: MsgCodePage) {
  const out: { name: string; size: number }[] = [];
  for (const path of paths) {
    const s = r.storage(path, 8, codePage);
    if (!s) continue;
    let name: string | null = null;
    for (const id of [ID.longFileName, ID.fileName, ID.displayName]) {
      name = r.text(s, id, MOST_SHORT_TEXT);
      if (name !== null) break;
    }
    // The data are never read, only their size looked up; an attached message is a storage.
    const data = s.streams.get('__SUBSTG1.0_37010102');
    const size = data ? data.size : Math.max(long(s, ID.attachSize) ?? 0, 0);
    out.push({ name: name ?? 'attachment', size });
  }
  return out;
}

function bodyText(r: MsgReader, m: Storage, htmlPage: MsgCodePage): string {
  const plain = r.text(m, ID.body);
  if (plain !== null) return normalizeBody(plain);
  const bytes = r.stream(m, streamName(ID.html, 0x0102));
  const html = bytes ? decodeMsgText(bytes, htmlPage) : r.text(m, ID.html);
  return html !== null ? normalizeBody(htmlToText(html)) : '';
}

/** The names of a semicolon-separated display list, trimmed, empty ones left out, at most 1,000. */
export function splitDisplayList(text: string): MailAddress[] {
  return text
    .split(';')
    .map((p) => p.trim())
    .filter((p) => p !== '')
    .slice(0, MOST_DISPLAY_NAMES)
    .map((name) => ({ name, address: '' }));
}

const childPaths = (s: Storage, prefix: string) => s.storages.filter((n) => n.startsWith(prefix)).map((n) => `${s.path}/${n}`);

function contents(r: MsgReader, m: Storage): MsgContent {
  const recipientPaths = childPaths(m, RECIPIENT_PREFIX);
  const attachmentPaths = childPaths(m, ATTACHMENT_PREFIX);
  const internetPage = long(m, ID.internetCodePage);
  const messagePage = long(m, ID.messageCodePage);
  // The message's code page for its 8-bit strings, else the one of its body; when either says
  // UTF-8, a string that is not valid UTF-8 is read in the other (or 1252).
  const notUtf8 = (page: number | null): page is number => page !== null && page !== UTF8_PAGE;
  m.codePage = {
    page: notUtf8(messagePage) ? messagePage : notUtf8(internetPage) ? internetPage : m.codePage.page,
    utf8Said: messagePage === UTF8_PAGE || internetPage === UTF8_PAGE,
  };
  // An HTML body stored as bytes is in the body's code page, the Internet one.
  const htmlPage: MsgCodePage = notUtf8(internetPage) ? { page: internetPage, utf8Said: false } : { ...m.codePage };
  if (internetPage === UTF8_PAGE) htmlPage.utf8Said = true;

  const subject = r.text(m, ID.subject, MOST_SUBJECT) ?? '';
  const headersText = r.text(m, ID.transportHeaders);
  const headers = headersText !== null ? headerBlock(headersText.trimEnd() + '\r\n\r\n') : null;
  const id = r.text(m, ID.messageId, MOST_SHORT_TEXT);
  let messageId = id !== null ? cleanMessageId(id) : null;
  let sent = time(m, ID.submitTime) ?? time(m, ID.deliveryTime);
  let from = sender(r, m);
  let { to, cc } = recipients(r, recipientPaths, m.codePage);
  if (headers) {
    if (headers.from) from = headers.from;
    if (headers.to) to = headers.to;
    if (headers.cc) cc = headers.cc;
    if (headers.sent) sent = headers.sent;
    if (headers.messageId) messageId = headers.messageId;
  }
  if (to.length === 0) to = splitDisplayList(r.text(m, ID.displayTo, MOST_DISPLAY_LIST) ?? '');
  if (cc.length === 0) cc = splitDisplayList(r.text(m, ID.displayCc, MOST_DISPLAY_LIST) ?? '');
  const text = bodyText(r, m, htmlPage);
  const files = attachments(r, attachmentPaths, m.codePage);
  return { subject, from, to, cc, sent, messageId: messageId === '' ? null : messageId, text, attachments: files };
}

export function cleanMessageId(text: string): string {
  return text.trim().replace(/^<+/, '').replace(/>+$/, '').trim();
}

/** The message of an Outlook file, or why there is none. */
export function readOutlookMsg(bytes: Uint8Array): MsgContent | MsgProblem {
  // The walk over the raw tables comes first, so no table that points outside the file or loops is followed.
  const file = CompoundFile.open(bytes);
  if (!file) return 'damaged';
  const top = file.children('');
  if (!top?.some((e) => e.stream && e.name.toUpperCase() === PROPERTIES.toUpperCase())) return 'not_a_message';
  try {
    const r = new MsgReader(file, bytes.length * 2);
    const m = r.storage('', 32);
    if (!m) return 'damaged';
    const listed = childPaths(m, RECIPIENT_PREFIX).length;
    const attached = childPaths(m, ATTACHMENT_PREFIX).length;
    if (listed > MOST_MSG_RECIPIENTS || attached > MOST_MSG_ATTACHMENTS || ((listed + attached) * 20 + 48) * file.depth > MOST_STORAGE_WEIGHT) {
      return 'damaged';
    }
    return contents(r, m);
  } catch (failure) {
    if (failure instanceof OverBudget) return 'damaged';
    throw failure;
  }
}
