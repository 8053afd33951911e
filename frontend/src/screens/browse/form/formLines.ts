// The texts of the form view's record bar and audit line, worked out from what the grid store holds.
import type { Audit } from '../../../wire/protocol';
import type { Params, Translate } from '../../../i18n';
import { showUtcTimestamp } from '../../../values/dates';
import { formatWhole } from '../../../values/numbers';

export interface Place {
  /** Rows on the grid's page. */
  rows: number;
  drafts: number;
  offset: number;
  total: number;
  formIndex: number;
  /** A record loop's own position and count, while one runs. */
  loop?: { at: number; count: number } | null;
}

/** Which message tells where the shown record is, and with what numbers, written with the language's digit groups. */
export function positionOf(place: Place, language: string): { key: string; params: Params } {
  const n = (whole: number) => formatWhole(whole, language);
  if (place.formIndex >= place.rows) {
    return { key: 'formView.newPosition', params: { at: n(place.formIndex - place.rows + 1), count: n(place.drafts) } };
  }
  if (place.loop) return { key: 'formView.position', params: { at: n(place.loop.at), total: n(place.loop.count) } };
  return { key: 'formView.position', params: { at: n(place.offset + place.formIndex + 1), total: n(place.total) } };
}

/** Who added the record and when, and who changed it last when that is another moment or person. */
export function auditLine(audit: Audit | undefined, t: Translate, language: string): string {
  if (!audit) return '';
  const parts: string[] = [];
  const { created_by, created_at, updated_by, updated_at } = audit;
  if (created_by && created_at) parts.push(t('formView.history.added', { name: created_by, when: showUtcTimestamp(created_at, language) }));
  if (updated_by && updated_at && (updated_at !== created_at || updated_by !== created_by)) {
    parts.push(t('formView.history.changed', { name: updated_by, when: showUtcTimestamp(updated_at, language) }));
  }
  return parts.join(' · ');
}
