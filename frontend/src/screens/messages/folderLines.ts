// What the folder dialog shows of the messages read from a folder: the five groups of a preview with their
// summary, and the outcome of an import, each list cut at 50 items with a line for the rest.
import type { Filed, MessageRead } from '../../wire/generated/commands';
import { hostErrorText } from '../../engine/said';
import { toHostError } from '../../engine/errors';
import type { Translate } from '../../i18n';

/** The most items any one list shows; a line tells how many more there are. */
export const shownAtMost = 50;

export type FolderGroup = 'goes' | 'already' | 'noKey' | 'nobody' | 'refused';
export const folderGroups: readonly FolderGroup[] = ['goes', 'already', 'noKey', 'nobody', 'refused'];

/** The group a message read falls in. */
export function groupOf(read: MessageRead): FolderGroup {
  if (read.refused) return 'refused';
  if (read.goes_on.length > 0) return 'goes';
  if (read.already_on.length > 0) return 'already';
  if ((read.no_key ?? []).length > 0) return 'noKey';
  return 'nobody';
}

export function grouped(reads: readonly MessageRead[]): Record<FolderGroup, MessageRead[]> {
  const groups: Record<FolderGroup, MessageRead[]> = { goes: [], already: [], noKey: [], nobody: [], refused: [] };
  for (const read of reads) groups[groupOf(read)].push(read);
  return groups;
}

/** How the dialog writes its words: the texts, counts as numbers of the locale, lists joined. */
export interface Wording {
  t: Translate;
  /** A count written as a number of the page's locale. */
  n: (count: number) => string;
  /** The list separator of the page's language. */
  separator: string;
  /** The display names of the fields that join the customers table to its messages. */
  keyField: string;
  collator: Intl.Collator;
}

/** A count for a catalogue text: written in the locale, with the plain number choosing the plural form. */
const counted = (w: Wording, count: number) => ({ count: w.n(count), pluralBy: count });

export interface FolderItem {
  text: string;
  /** One line per record the message can't go on, as its key field is empty there. */
  noKey: string[];
}

export interface FolderSection {
  group: FolderGroup;
  heading: string;
  /** Why the messages of the group go nowhere, before its items. */
  why: string | null;
  items: FolderItem[];
  /** The line after the first 50 items, or null when the list is whole. */
  more: string | null;
}

export interface FolderList<T> {
  items: T[];
  more: string | null;
}

/** The first 50 of a list and the line that counts the rest. */
export function firstItems<T>(w: Wording, list: readonly T[]): FolderList<T> {
  const rest = list.length - shownAtMost;
  return { items: list.slice(0, shownAtMost), more: rest > 0 ? w.t('messages.folder.more', counted(w, rest)) : null };
}

const subjectOf = (w: Wording, read: MessageRead) => read.subject.trim() || w.t('messages.view.noSubject');
const senderOf = (w: Wording, read: MessageRead) => read.from || w.t('messages.folder.nobodyFrom');
const labels = (w: Wording, list: readonly Filed[]) => list.map((f) => f.label).join(w.separator);
const noKeyLine = (w: Wording, record: Filed) => w.t('messages.folder.noKey', { record: record.label, field: w.keyField });
const refusedText = (w: Wording, read: MessageRead) => hostErrorText(w.t, toHostError(read.refused));

function itemOf(w: Wording, group: FolderGroup, read: MessageRead): FolderItem {
  if (group === 'refused') return { text: refusedText(w, read), noKey: [] };
  const noKey = group === 'nobody' ? [] : (read.no_key ?? []).map((r) => noKeyLine(w, r));
  if (group === 'goes' || group === 'already') {
    const records = labels(w, group === 'goes' ? read.goes_on : read.already_on);
    return { text: w.t('messages.folder.goes', { subject: subjectOf(w, read), from: senderOf(w, read), records }), noKey };
  }
  return { text: w.t('messages.folder.nobodyLine', { subject: subjectOf(w, read), from: senderOf(w, read) }), noKey };
}

const headingKeys: Record<FolderGroup, string> = {
  goes: 'messages.folder.goesHeading',
  already: 'messages.folder.alreadyHeading',
  noKey: 'messages.folder.noKeyHeading',
  nobody: 'messages.folder.nobodyHeading',
  refused: 'messages.folder.refusedHeading',
};

const summaryKeys: Record<FolderGroup, string> = {
  goes: 'messages.folder.sumGoes',
  already: 'messages.folder.sumAlready',
  noKey: 'messages.folder.sumNoKey',
  nobody: 'messages.folder.sumNobody',
  refused: 'messages.folder.sumRefused',
};

export interface FolderPreview {
  /** Null for an empty folder, where a count of nothing would say no more than the folder's own line. */
  summary: string | null;
  sections: FolderSection[];
  /** Whether an import would put at least one message on a record. */
  anyGoes: boolean;
}

/** The preview of a reading: the summary line and a section per group (the goes section always). */
export function previewOf(w: Wording, reads: readonly MessageRead[]): FolderPreview {
  const groups = grouped(reads);
  const parts = folderGroups.filter((g) => groups[g].length > 0).map((g) => w.t(summaryKeys[g], counted(w, groups[g].length)));
  const sections = folderGroups
    .filter((g) => g === 'goes' || groups[g].length > 0)
    .map((g) => {
      const shown = firstItems(w, groups[g]);
      const why = g === 'noKey' ? w.t('messages.folder.noKeyWhy', { field: w.keyField }) : g === 'nobody' ? w.t('messages.folder.nobodyWhy') : null;
      return { group: g, heading: w.t(headingKeys[g], counted(w, groups[g].length)), why, items: shown.items.map((r) => itemOf(w, g, r)), more: shown.more };
    });
  return {
    summary: reads.length > 0 ? w.t('messages.folder.summary', { ...counted(w, reads.length), parts: parts.join(w.separator) }) : null,
    sections,
    anyGoes: groups.goes.length > 0,
  };
}

export interface FolderOutcome {
  result: string;
  /** The heading of the records that got messages, or null when none did. */
  onRecords: string | null;
  records: FolderList<string>;
  noKey: FolderList<string>;
  refused: FolderList<string>;
}

/** The outcome of an import: what was filed, on which records and how many each, what could not go on its record, and what was refused. */
export function outcomeOf(w: Wording, reads: readonly MessageRead[], stopped: boolean): FolderOutcome {
  const filed = reads.filter((r) => !r.refused && r.goes_on.length > 0);
  const result = stopped
    ? w.t('messages.folder.stopped', counted(w, filed.length))
    : filed.length === 0
      ? w.t('messages.folder.nothing')
      : w.t('messages.folder.done', counted(w, filed.length));
  const byRecord = new Map<string, { label: string; count: number }>();
  for (const read of filed) {
    for (const record of read.goes_on) {
      const id = String(record.id);
      const seen = byRecord.get(id);
      byRecord.set(id, { label: record.label, count: (seen?.count ?? 0) + 1 });
    }
  }
  const records = [...byRecord.values()]
    .sort((a, b) => b.count - a.count || w.collator.compare(a.label, b.label))
    .map((r) => w.t('messages.folder.recordCount', { record: r.label, ...counted(w, r.count) }));
  const noKey = new Map<string, Filed>();
  for (const read of reads) for (const record of read.no_key ?? []) if (!noKey.has(String(record.id))) noKey.set(String(record.id), record);
  return {
    result,
    onRecords: byRecord.size > 0 ? w.t('messages.folder.onRecords', counted(w, byRecord.size)) : null,
    records: firstItems(w, records),
    noKey: firstItems(
      w,
      [...noKey.values()].map((r) => noKeyLine(w, r)),
    ),
    refused: firstItems(
      w,
      reads.filter((r) => r.refused).map((r) => refusedText(w, r)),
    ),
  };
}
