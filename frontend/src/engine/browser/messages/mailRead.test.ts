import { describe, expect, it } from 'vitest';
import fc from 'fast-check';
import { bareAddress, decodeWords, LARGEST_MAIL_FILE, MOST_RECIPIENTS, readMailFile, sizeText } from './mailRead';
import { mailboxes } from './mailHeaders';
import { Refusal } from '../value/refusals';

const bytes = (text: string) => new TextEncoder().encode(text);

function refusedKey(run: () => unknown): string | undefined {
  try {
    run();
  } catch (e) {
    if (e instanceof Refusal && e.error.error === 'invalid') return e.error.data.said?.key;
    throw e;
  }
  return undefined;
}

const simple = [
  'From: =?UTF-8?B?w4VzYQ==?= <asa@example.org>',
  'To: "Lund, Bo" <bo@example.org>, cy@example.org',
  'Subject: =?ISO-8859-1?Q?Caf=E9_order?=',
  'Date: Mon, 24 Aug 2026 10:00:00 +0000',
  'Message-ID: <abc@example.org>',
  'Content-Type: multipart/alternative; boundary="b1"',
  '',
  '--b1',
  'Content-Type: text/html; charset=utf-8',
  '',
  '<p>Hello <script>alert(1)</script><b>there</b></p>',
  '--b1--',
  '',
].join('\r\n');

describe('reading a mail file in the page', () => {
  it('decodes headers and makes an HTML body plain text', () => {
    const mail = readMailFile('order.eml', bytes(simple));
    expect(mail.from).toBe('Åsa <asa@example.org>');
    expect(mail.subject).toBe('Café order');
    expect(mail.to).toEqual(['Lund, Bo <bo@example.org>', 'cy@example.org']);
    expect(mail.sent).toBe('2026-08-24 10:00:00');
    expect(mail.addresses).toEqual(['asa@example.org', 'bo@example.org', 'cy@example.org']);
    expect(mail.text).not.toContain('<');
    expect(mail.text).toContain('there');
    expect(mail.messageId).toBe('abc@example.org');
    expect(bareAddress(mail.to[0]!)).toBe('bo@example.org');
    expect(decodeWords('=?utf-8?q?a_b?= =?utf-8?q?c?=')).toBe('a bc');
  });

  it('words attachment sizes as the engine does', () => {
    expect([0, 1023, 1024, 1025, 1_048_576, LARGEST_MAIL_FILE + 1].map(sizeText)).toEqual(['0 bytes', '1023 bytes', '1 KB', '2 KB', '1 MB', '25.1 MB']);
    const mail = [
      'From: bob@example.com',
      'Subject: With a file',
      'Content-Type: multipart/mixed; boundary=b',
      '',
      '--b',
      'Content-Type: text/plain',
      '',
      'Body words',
      '--b',
      'Content-Type: application/pdf; name=a.pdf',
      'Content-Transfer-Encoding: base64',
      '',
      'JVBERi0xLjQ=',
      '--b--',
      '',
    ].join('\r\n');
    expect(readMailFile('a.eml', bytes(mail)).attachments).toEqual(['a.pdf (8 bytes)']);
  });

  it('keeps the time a Date header was written in, and gives none for an impossible one', () => {
    const sent = (date: string) => readMailFile('d.eml', bytes(`Subject: x\r\nDate: ${date}\r\n\r\nhi`)).sent;
    expect(sent('Tue, 1 Jul 2025 09:30:00 +0200')).toBe('2025-07-01 09:30:00');
    expect(sent('1 Jul 25 9:05 PDT')).toBe('2025-07-01 09:05:00');
    expect(sent('Jul 1 2025 23:59:59 GMT')).toBe('2025-07-01 23:59:59');
    expect(sent('Sun, 31 Feb 2025 09:30:00 +0000')).toBeNull();
    expect(sent('Tue, 1 Jul 2025 24:30:00 +0000')).toBeNull();
    expect(sent('Tue, 1 Jul 2025 09:30:00 Mars')).toBeNull();
  });

  it('keeps the host’s bounds: size, nesting and recipients', () => {
    expect(refusedKey(() => readMailFile('big.eml', new Uint8Array(LARGEST_MAIL_FILE + 1)))).toBe('mail.tooLarge');
    expect(refusedKey(() => readMailFile('edge.eml', bytes('Subject: x\r\n\r\n' + ' '.repeat(100))))).toBeUndefined();
    let nested = 'text';
    for (let i = 70; i > 0; i--) nested = `Content-Type: multipart/mixed; boundary="n${i}"\r\n\r\n--n${i}\r\n${nested}\r\n--n${i}--\r\n`;
    expect(refusedKey(() => readMailFile('deep.eml', bytes(`Subject: deep\r\n${nested}`)))).toBe('mail.tooDeep');
    let wrapped = 'Subject: inner\r\n\r\nhello';
    for (let i = 0; i < 25; i++) wrapped = `Content-Type: message/rfc822\r\n\r\n${wrapped}`;
    expect(refusedKey(() => readMailFile('wrapped.eml', bytes(`Subject: outer\r\n${wrapped}`)))).toBe('mail.tooDeep');
    const many = Array.from({ length: MOST_RECIPIENTS + 50 }, (_, i) => `p${i}@example.org`).join(', ');
    expect(readMailFile('many.eml', bytes(`To: ${many}\r\nSubject: all\r\n\r\nhi`)).to).toHaveLength(MOST_RECIPIENTS);
    // Unclosed angle brackets and quotes by the hundred thousand are read in one pass, not one per bracket.
    const hostile = '<a'.repeat(100_000) + '"(,'.repeat(30_000);
    expect(readMailFile('brackets.eml', bytes(`To: ${hostile}\r\nSubject: odd\r\n\r\nhi`)).subject).toBe('odd');
    expect(refusedKey(() => readMailFile('old.msg', Uint8Array.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1])))).toBe('mail.damaged');
    expect(refusedKey(() => readMailFile('blank.eml', bytes(' \r\n\t')))).toBe('mail.empty');
    expect(refusedKey(() => readMailFile('noise.eml', Uint8Array.from([0, 1, 2, 3])))).toBe('mail.notMessage');
  });

  it('reads any header text without failing: addresses within their bound, encoded words decoded or kept', () => {
    // Texts built from the characters that steer the two readers, with encoded words among them.
    const piece = fc.oneof(
      fc.constantFrom('<', '>', '"', '(', ')', ',', ';', ':', '@', '\\', ' ', '=?', '?=', '?B?', '?q?', '=41', '_', 'utf-8', 'a'),
      fc.string({ maxLength: 8 }),
    );
    const header = fc.array(piece, { maxLength: 400 }).map((parts) => parts.join(''));
    fc.assert(
      fc.property(header, (text) => {
        const found = mailboxes(text);
        expect(found.length).toBeLessThanOrEqual(MOST_RECIPIENTS);
        for (const m of found) expect(m.name !== '' || m.address !== '').toBe(true);
        expect(typeof decodeWords(text)).toBe('string');
      }),
      { numRuns: 2000 },
    );
  });
});
