// What a record's Messages panel may do and says: whether it can take files now and why not, and the lines
// its outcome area shows once files were filed.
import type { MessageRead } from '../../wire/generated/commands';
import { hostErrorText } from '../../engine/said';
import { toHostError } from '../../engine/errors';
import { listSeparator, type Translate } from '../../i18n';

/** The most rows a panel shows; the rest are counted in its "older messages" line. */
export const panelRowLimit = 100;

export interface PanelState {
  hasRecord: boolean;
  draft: boolean;
  /** The person may create records in the message table. */
  mayCreate: boolean;
  editable: boolean;
  adding: boolean;
}

/** The key of the reason the record cannot take messages at all, in the order a person should fix them. */
export function reasonNotToAdd(s: PanelState): string | null {
  if (s.draft) return 'messages.panel.saveFirst';
  if (!s.hasRecord) return 'messages.panel.noRecord';
  if (!s.mayCreate) return 'messages.panel.mayNotAdd';
  return null;
}

export function canAdd(s: PanelState): boolean {
  return s.editable && reasonNotToAdd(s) === null && !s.adding;
}

/** Why a drop was not taken: the lasting reason, else that the form is busy or not open for changes. */
export function refusedDropReason(s: PanelState): string | null {
  return reasonNotToAdd(s) ?? (!s.editable || s.adding ? 'messages.panel.notNow' : null);
}

/** The line under the rows when the record has more messages than the panel shows. */
export function moreLine(t: Translate, total: number, shown: number, table: string): string | null {
  return total > shown ? t('messages.panel.more', { count: total - shown, table }) : null;
}

/** The outcome area's lines after files were filed: how many went on records, those already there, refusals. */
export function outcomeLines(t: Translate, reads: readonly MessageRead[]): string[] {
  const lines: string[] = [];
  const added = reads.filter((r) => !r.refused && r.goes_on.length > 0).length;
  if (added > 0) lines.push(t('messages.panel.added', { count: added }));
  const already = reads.filter((r) => !r.refused && r.goes_on.length === 0 && r.already_on.length > 0);
  if (already.length > 0) {
    const subjects = already.map((r) => r.subject.trim() || r.name).join(listSeparator());
    lines.push(t('messages.panel.already', { subjects, count: already.length }));
  }
  for (const r of reads) if (r.refused) lines.push(hostErrorText(t, toHostError(r.refused)));
  return lines;
}
