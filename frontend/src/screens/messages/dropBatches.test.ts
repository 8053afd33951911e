// Dropped files go to the engine in requests of at most 100 files and 24 MiB, each read when its turn comes;
// one over 25 MiB is refused in the page, unread, in its place among the answers.
import { describe, expect, it } from 'vitest';
import type { MessageFile, MessageRead } from '../../wire/generated/commands';
import { tEnglish as t } from '../../i18n';
import { hostErrorText } from '../../engine/said';
import { toHostError } from '../../engine/errors';
import { largestMessage, sendInBatches, sizeText, type DroppedFile } from './dropBatches';

const MiB = 1024 * 1024;

/** A file of that size whose bytes are counted when read; only small ones hold real bytes. */
function file(name: string, size: number, reads: string[]): DroppedFile {
  return {
    name,
    size,
    arrayBuffer: async () => {
      reads.push(name);
      return new ArrayBuffer(Math.min(size, 4));
    },
  };
}

const answering =
  (batches: string[][]) =>
  async (files: MessageFile[]): Promise<MessageRead[]> => {
    batches.push(files.map((f) => f.name));
    return files.map((f) => ({ name: f.name, subject: f.name, from: '', goes_on: [], already_on: [] }));
  };

describe('sending dropped files', () => {
  it('sends 250 small files as requests of 100, 100 and 50, answering them in drop order', async () => {
    const reads: string[] = [];
    const batches: string[][] = [];
    const files = Array.from({ length: 250 }, (_, i) => file(`m${i}.eml`, 1000, reads));
    const answers = await sendInBatches(files, answering(batches));
    expect(batches.map((b) => b.length)).toEqual([100, 100, 50]);
    expect(answers.map((a) => a.name)).toEqual(files.map((f) => f.name));
  });

  it('refuses a 30 MiB file unread and first, and sends the small one beside it', async () => {
    const reads: string[] = [];
    const batches: string[][] = [];
    const answers = await sendInBatches([file('huge.eml', 30 * MiB, reads), file('small.eml', 10, reads)], answering(batches));
    expect(reads).toEqual(['small.eml']);
    expect(batches).toEqual([['small.eml']]);
    expect(answers.map((a) => a.name)).toEqual(['huge.eml', 'small.eml']);
    expect(hostErrorText(t, toHostError(answers[0]!.refused))).toBe(
      '“huge.eml” is 30 MB. A message can be at most 25 MB. Save it without its attachments, or keep it in your mail program.',
    );
  });

  it('starts a new request before the content would pass 24 MiB; a file of exactly 25 MiB is still sent', async () => {
    const reads: string[] = [];
    const batches: string[][] = [];
    await sendInBatches(
      [file('a', 10 * MiB, reads), file('b', 10 * MiB, reads), file('c', 5 * MiB, reads), file('d', largestMessage, reads)],
      answering(batches),
    );
    expect(batches).toEqual([['a', 'b'], ['c'], ['d']]);
  });

  it("ends with the engine's error, and a missing answer leaves its file out", async () => {
    const reads: string[] = [];
    await expect(sendInBatches([file('a', 1, reads)], async () => Promise.reject(new Error('gone')))).rejects.toThrow('gone');
    expect(
      await sendInBatches([file('a', 1, reads), file('b', 1, reads)], async (f) => [{ name: f[0]!.name, subject: '', from: '', goes_on: [], already_on: [] }]),
    ).toHaveLength(1);
  });

  it.each([
    [1023, '1023 bytes'],
    [1024, '1 KB'],
    [1025, '2 KB'],
    [1_048_576, '1 MB'],
    [1_048_577, '1.1 MB'],
    [26_214_400, '25 MB'],
  ])('words %i bytes as %s, as the engine does', (bytes, words) => {
    expect(sizeText(bytes)).toBe(words);
  });
});
