// Outlook .msg files read in the page: the samples of tools/msg-samples against what msgconvert
// and olefile read from them, and the broken and oversized structures refused as damaged.
import { describe, expect, it } from 'vitest';
import { readMailFile } from './mailRead';
import { readOutlookMsg, splitDisplayList, type MsgContent } from './outlookMsg';
import { htmlToText } from './htmlText';
import { Refusal } from '../value/refusals';

// Vitest runs in the page's folder under Node; the samples are the project's, beside the engine's
// tests. The page's own types know no Node, so its file reading is named here.
interface NodeFiles {
  readFileSync(path: string): Uint8Array;
  readFileSync(path: string, encoding: 'utf8'): string;
}
const { readFileSync } = (await import(/* @vite-ignore */ 'node:fs' as string)) as NodeFiles;
const folder = `${(globalThis as unknown as { process: { cwd(): string } }).process.cwd()}/../testdata/mail/`;
const sample = (name: string) => new Uint8Array(readFileSync(folder + name));
interface Expected {
  msgconvert?: {
    to: { name: string; address: string }[];
    cc: { name: string; address: string }[];
    from: { name: string; address: string }[];
    sent_text: string | null;
    message_id: string | null;
    body: string;
    body_type: string;
    attachments: { name: string }[];
  };
  ole: { strings: Record<string, string>; attachment_sizes: Record<string, number>; times: Record<string, string>; recipient_storages: number };
}
const expected = JSON.parse(readFileSync(folder + 'expected-msg.json', 'utf8')) as Record<string, Expected>;
const stored = (file: string, stream: string) => expected[file]!.ole.strings[stream]!;

function read(name: string, bytes = sample(name)): MsgContent {
  const got = readOutlookMsg(bytes);
  if (typeof got === 'string') throw new Error(`${name}: ${got}`);
  return got;
}

function refusedKey(name: string, bytes: Uint8Array): string | undefined {
  try {
    readMailFile(name, bytes);
  } catch (e) {
    if (e instanceof Refusal && e.error.error === 'invalid') return e.error.data.said?.key;
    throw e;
  }
  return undefined;
}

const patched = (bytes: Uint8Array, at: number, value: number) => {
  const out = bytes.slice();
  new DataView(out.buffer).setUint32(at, value >>> 0, true);
  return out;
};
const u32 = (bytes: Uint8Array, at: number) => new DataView(bytes.buffer, bytes.byteOffset).getUint32(at, true);

describe('an Outlook message read in the page', () => {
  // The same message in sectors of 512 bytes (the format's version 3) and of 4,096 (version 4).
  for (const file of ['plain.msg', 'plain-4096.msg']) {
    it(`reads ${file} as msgconvert and olefile read it`, () => {
      const converted = expected[file]!.msgconvert!;
      const got = read(file);
      expect(got.subject).toBe(stored(file, '__substg1.0_0037001F'));
      // The SMTP address wins over the Exchange address that msgconvert shows.
      expect(got.from).toEqual({ name: stored(file, '__substg1.0_0C1A001F'), address: stored(file, '__substg1.0_5D01001F') });
      expect(got.to).toEqual(converted.to);
      // Cc: an Exchange address without "@" gives the name alone; one with "@" is kept; Bcc is left out.
      expect(got.cc).toEqual([
        { name: stored(file, '__recip_version1.0_#00000002/__substg1.0_3001001F'), address: '' },
        { name: 'Fay', address: stored(file, '__recip_version1.0_#00000004/__substg1.0_3003001F') },
      ]);
      expect(got.sent).toBe(converted.sent_text);
      expect(got.messageId).toBe(converted.message_id!.replace(/^<|>$/g, ''));
      // The body as msgconvert read it, white space at its end left out.
      expect(got.text).toBe(converted.body.replace(/\r\n?/g, '\n').trimEnd());
      const sizes = expected[file]!.ole.attachment_sizes;
      // The long file name wins; a nameless attachment is "attachment"; an attached message is sized by its property.
      expect(got.attachments).toEqual([
        { name: converted.attachments[0]!.name, size: sizes['__attach_version1.0_#00000000/__substg1.0_37010102'] },
        { name: 'attachment', size: sizes['__attach_version1.0_#00000001/__substg1.0_37010102'] },
        { name: stored(file, '__attach_version1.0_#00000002/__substg1.0_3001001F'), size: 5000 },
      ]);
    });
  }

  it('lets the Internet headers win where they speak, and makes an HTML body text', () => {
    const file = 'headers.msg';
    const converted = expected[file]!.msgconvert!;
    const got = read(file);
    expect(got.from).toEqual(converted.from[0]);
    // The To header names no one, so the display list fills To with names alone.
    expect(got.to).toEqual(splitDisplayList(stored(file, '__substg1.0_0E04001F')));
    expect(got.to).toEqual([
      { name: 'Tom Thumb', address: '' },
      { name: 'Ulla', address: '' },
    ]);
    expect(got.cc).toEqual(converted.cc);
    expect(got.sent).toBe(converted.sent_text);
    expect(got.subject).toBe(stored(file, '__substg1.0_0037001F'));
    expect(got.messageId).toBe(converted.message_id!.replace(/^<|>$/g, ''));
    expect(converted.body_type).toBe('text/html');
    expect(got.text).toBe(htmlToText(converted.body));
    expect(got.text).toBe('Grüße aus Köln\nSecond line');
  });

  it('reads 8-bit strings in their code page, a byte-order mark winning', () => {
    const cyrillic = read('cyrillic.msg');
    expect(cyrillic.subject).toBe(stored('cyrillic.msg', '__substg1.0_0037001E'));
    expect(cyrillic.from).toEqual({ name: stored('cyrillic.msg', '__substg1.0_0C1A001E'), address: stored('cyrillic.msg', '__substg1.0_0C1F001E') });
    expect(cyrillic.to).toEqual(splitDisplayList(stored('cyrillic.msg', '__substg1.0_0E04001E')));
    expect(cyrillic.text).toBe(stored('cyrillic.msg', '__substg1.0_1000001E'));
    // Without a submit time, the delivery time; before 1970 and in UTC.
    expect(cyrillic.sent).toBe(expected['cyrillic.msg']!.ole.times['0E06']);
    const bom = read('bom.msg');
    expect(bom.subject).toBe(stored('bom.msg', '__substg1.0_0037001E'));
    expect(bom.from).toEqual({ name: 'Bea', address: '' });
    expect(bom.sent).toBeNull();
    expect(bom.messageId).toBeNull();
    const japanese = read('japanese.msg');
    expect(japanese.subject).toBe(stored('japanese.msg', '__substg1.0_0037001E'));
    expect(japanese.from).toEqual({ name: 'Sato', address: stored('japanese.msg', '__substg1.0_5D02001F') });
  });

  // tools/msg-samples writes each: strings in UTF-8 where code page 65001 says so, strings in 1252
  // under a 65001 said of the body only, UTF-8 bytes in the streams of UTF-16 strings, and an HTML
  // body stored as bytes in the body's code page 1251. The engine's reader reads them the same.
  it.each([
    ['utf8.msg', 'Grüße aus Köln'],
    ['utf8-said.msg', 'Grüße aus Köln'],
    ['utf8-in-unicode.msg', 'Plain UTF-16 body ö'],
  ])('reads the strings of %s as written in UTF-8', (file, text) => {
    const got = read(file);
    expect(got.subject).toBe('Subject öäü Subject');
    expect(got.from?.name).toBe('Jörg Müller');
    expect(got.text).toBe(text);
  });

  it('reads an HTML body stored as bytes in the body’s code page', () => {
    // olefile reads the UTF-8 sample's subject the same.
    expect(read('utf8.msg').subject).toBe(stored('utf8.msg', '__substg1.0_0037001E'));
    const html = read('html-1251.msg');
    expect(html.subject).toBe('HTML in 1251');
    expect(html.text).toBe('Добрый день!');
  });

  it('keeps 1,000 recipient storages and files the message by the addresses it carries', () => {
    expect(expected['recipients-1000.msg']!.ole).toMatchObject({ recipient_storages: 1000 });
    expect(read('recipients-1000.msg').subject).toBe('Many recipients');
    const mail = readMailFile('plain.msg', sample('plain.msg'));
    expect(mail.from).toBe(`${stored('plain.msg', '__substg1.0_0C1A001F')} <${stored('plain.msg', '__substg1.0_5D01001F')}>`);
    expect(mail.addresses).toContain(stored('plain.msg', '__substg1.0_5D01001F').toLowerCase());
  });

  it('refuses broken and oversized structures as damaged, and another kind of compound file', () => {
    const plain = sample('plain.msg');
    // Sectors of 512 bytes: sector n starts at (n + 1) × 512.
    const firstFat = u32(plain, 76);
    const firstDirectory = u32(plain, 48);
    const directory = (firstDirectory + 1) * 512;
    const last = plain.length / 512 - 2;
    const loopingDifat = (() => {
      const out = plain.slice();
      out.fill(0xff, (last + 1) * 512, (last + 1) * 512 + 508);
      return patched(patched(patched(out, (last + 1) * 512 + 508, last), 68, last), 44, 200);
    })();
    const cases: [string, Uint8Array, string][] = [
      ['a compound file of another kind', sample('word.doc.msg'), 'mail.notMessage'],
      ['the signature and 300 bytes', plain.slice(0, 300), 'mail.damaged'],
      ['a directory whose FAT chain loops', patched(plain, (firstFat + 1) * 512 + firstDirectory * 4, firstDirectory), 'mail.damaged'],
      ['a directory entry that is its own sibling', patched(plain, directory + 128 + 68, 1), 'mail.damaged'],
      ['a child pointing back at the root', patched(plain, directory + 128 + 76, 0), 'mail.damaged'],
      ['a directory entry beyond the directory', patched(plain, directory + 76, 0x00100000), 'mail.damaged'],
      ['a sector shift of 10', patched(plain, 28, 0x000afffe), 'mail.damaged'],
      ['a DIFAT chain that loops', loopingDifat, 'mail.damaged'],
      ['1,001 recipient storages', sample('recipients-1001.msg'), 'mail.damaged'],
      ['500 storages in one chain of siblings', sample('recipients-chain.msg'), 'mail.damaged'],
      ['streams that claim more than twice the file', sample('budget.msg'), 'mail.damaged'],
      ['4,097 entries in the message storage', sample('wide-storage.msg'), 'mail.damaged'],
    ];
    for (const [what, bytes, key] of cases) expect(refusedKey('m.msg', bytes), what).toBe(key);
  });

  it('reads every directory entry of a hostile chain at most once', () => {
    // Every directory entry's siblings pointed at the next, the last back at the first: a loop.
    const plain = sample('plain.msg');
    const directory = (u32(plain, 48) + 1) * 512;
    let looped = plain;
    for (let n = 1; n < 4; n++) looped = patched(looped, directory + n * 128 + 72, n + 1);
    looped = patched(looped, directory + 4 * 128 + 72, 1);
    expect(refusedKey('loop.msg', looped)).toBe('mail.damaged');
  });
});
