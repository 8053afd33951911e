// Dropped message files sent to the engine in requests it takes: at most 100 files and 24 MiB of content
// each, a file read only when its turn comes; a file over the 25 MiB a message may have is refused in the
// page, unread, at its place among the answers.
import type { MessageFile, MessageRead } from '../../wire/generated/commands';
import { bytesToBase64 } from '../../values/base64';

/** The largest mail file taken, in bytes. */
export const largestMessage = 26_214_400;
const batchBytes = 25_165_824;
const batchFiles = 100;

/** A size as the engine words it in its refusals: bytes, whole KB rounded up, or MB in tenths rounded up. */
export function sizeText(bytes: number): string {
  const kib = 1024;
  const mib = 1024 * 1024;
  if (bytes < kib) return `${bytes} bytes`;
  if (bytes < mib) return `${Math.ceil(bytes / kib)} KB`;
  const tenths = Math.floor(bytes / mib) * 10 + Math.ceil(((bytes % mib) * 10) / mib);
  return tenths % 10 === 0 ? `${tenths / 10} MB` : `${Math.floor(tenths / 10)}.${tenths % 10} MB`;
}

/** The page's own refusal of a file too large to send, as the engine would word it. */
export function tooLarge(name: string, size: number): MessageRead {
  const params = { name, size: sizeText(size), limit: sizeText(largestMessage) };
  const message = `“${name}” is ${params.size}. A message can be at most ${params.limit}. Save it without its attachments, or keep it in your mail program.`;
  return { name, subject: '', from: '', goes_on: [], already_on: [], refused: { error: 'invalid', data: { message, said: { key: 'mail.tooLarge', params } } } };
}

/** A file as a drop hands it over: its name, its size, and its bytes read on demand. */
export interface DroppedFile {
  name: string;
  size: number;
  arrayBuffer(): Promise<ArrayBuffer>;
}

/**
 * Sends the files in batches, one after another, and answers one entry per file in drop order (a file the
 * engine answered nothing for has none). An engine error ends the sending with that error.
 */
export async function sendInBatches(files: readonly DroppedFile[], send: (batch: MessageFile[]) => Promise<MessageRead[]>): Promise<MessageRead[]> {
  const answers: (MessageRead | undefined)[] = new Array(files.length);
  let batch: { at: number; file: MessageFile }[] = [];
  let bytes = 0;
  const flush = async () => {
    if (batch.length === 0) return;
    const reads = await send(batch.map((b) => b.file));
    batch.forEach((b, i) => (answers[b.at] = reads[i]));
    batch = [];
    bytes = 0;
  };
  for (const [at, file] of files.entries()) {
    if (file.size > largestMessage) {
      answers[at] = tooLarge(file.name, file.size);
      continue;
    }
    if (batch.length > 0 && (bytes + file.size > batchBytes || batch.length >= batchFiles)) await flush();
    batch.push({ at, file: { name: file.name, bytes: bytesToBase64(new Uint8Array(await file.arrayBuffer())) } });
    bytes += file.size;
  }
  await flush();
  return answers.filter((a): a is MessageRead => a !== undefined);
}
