// The line the page shows for each message read: why it was refused, else where it goes.
import type { MessageRead } from '../../engine/generated/commands';
import { hostErrorText } from '../../engine/said';
import { toHostError } from '../../engine/errors';
import { listSeparator, type Translate } from '../../i18n';

export interface ReadLine {
  name: string;
  subject: string;
  from: string;
  sent: string | null;
  /** The refusal's text, when the file could not be read. */
  refused: string | null;
  /** What happens to the message, or happened once filed. */
  where: string;
}

export function readLine(t: Translate, read: MessageRead, filed: boolean): ReadLine {
  const names = (list: readonly { label: string }[]) => list.map((f) => f.label).join(listSeparator());
  const refused = read.refused ? hostErrorText(t, toHostError(read.refused)) : null;
  const parts: string[] = [];
  if (!refused) {
    if (read.goes_on.length > 0) parts.push(t(filed ? 'messages.read.filedOn' : 'messages.read.goesOn', { records: names(read.goes_on) }));
    if (read.already_on.length > 0) parts.push(t('messages.read.alreadyOn', { records: names(read.already_on) }));
    if ((read.no_key ?? []).length > 0) parts.push(t('messages.read.noKey', { records: names(read.no_key ?? []) }));
    if (parts.length === 0) parts.push(t('messages.read.nowhere'));
  }
  return { name: read.name, subject: read.subject, from: read.from, sent: read.sent ?? null, refused, where: parts.join(' ') };
}

/** How many of the messages read would be filed on at least one record. */
export function toFile(reads: readonly MessageRead[]): number {
  return reads.filter((r) => !r.refused && r.goes_on.length > 0).length;
}
