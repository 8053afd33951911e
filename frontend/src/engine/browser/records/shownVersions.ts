// The version and stamps of a record as a person whose role hides some of its table's fields sees
// them, as the engine on a real file keeps them (core/data/reading/shown_versions.hpp): a change of
// fields only hidden from the role leaves them where they were, and a save at them lands on the
// record's true version; one of a field the role sees moves them by one. A row kept for another set
// of hidden fields, or for a version the record has moved past, stands for nothing, and the true
// version is shown.
import type { Audit, Row } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import type { ShownVersion, StoredRow } from '../ground/state';

/** The fields' idents in byte order, one a line; empty when none is hidden. */
export function sightKey(hidden: ReadonlySet<string>): string {
  return [...hidden].sort().join('\n');
}

/** The key of the acting person's sight of a table; empty for one who sees every field. */
export function ownSightKey(e: EngineCore, table: string): string {
  return e.asUser ? sightKey(e.hiddenFields(table)) : '';
}

/**
 * The sight a change keeps the shown versions of: the fields the role User hides, while an account
 * holds that role (the engine on a real file works it out for each account that reads the table).
 */
export function sightInUse(e: EngineCore, table: string): { key: string; hidden: Set<string> } | null {
  if (!e.state.users.some((u) => u.role === 'User') || !e.userGrant(table)?.permissions.read) return null;
  const was = e.options.as;
  e.options.as = 'user';
  try {
    const hidden = e.hiddenFields(table);
    return hidden.size === 0 ? null : { key: sightKey(hidden), hidden };
  } finally {
    e.options.as = was;
  }
}

/** The row as `key` is shown it. */
export function shownRow(row: Row, stored: StoredRow, key: string): Row {
  if (key === '') return row;
  const s = stored.shown?.find((x) => x.key === key);
  if (!s || s.trueVersion !== stored.version) return row;
  return { ...row, version: s.version, audit: { ...row.audit, updated_at: s.updated_at, updated_by: s.updated_by } };
}

/** The true version a save at `version` by `key` lands on, when that is the version it is shown now. */
export function trueVersionShownAs(stored: StoredRow | undefined, key: string, version: number): number {
  if (!stored || key === '') return version;
  const s = stored.shown?.find((x) => x.key === key);
  return s && s.trueVersion === stored.version && s.version === version ? stored.version : version;
}

/**
 * The shown versions after one write of `changed` raised the record from `before` (its stamps then)
 * to its version now: the sight in use that hides every changed field keeps what it was shown (or
 * is shown the record as it was); every other row that stood for `before` moves on by one with the
 * change's stamps. With no sight in use nothing is kept, and what was stands for nothing any more.
 */
export function shownAfterWrite(
  stored: StoredRow,
  sight: { key: string; hidden: Set<string> } | null,
  changed: string[],
  before: { version: number; audit: Audit },
): ShownVersion[] | undefined {
  if (sight === null) return stored.shown;
  const hiding = changed.length > 0 && changed.every((f) => sight.hidden.has(f));
  const now = stored.version;
  const out = (stored.shown ?? []).flatMap((s): ShownVersion[] => {
    if (hiding && s.key === sight.key) return s.trueVersion === before.version ? [{ ...s, trueVersion: now }] : [];
    if (s.trueVersion !== before.version) return [s];
    return [{ ...s, version: s.version + 1, trueVersion: now, updated_at: stored.audit.updated_at, updated_by: stored.audit.updated_by }];
  });
  if (hiding && !out.some((s) => s.key === sight.key)) {
    out.push({ key: sight.key, trueVersion: now, version: before.version, updated_at: before.audit.updated_at, updated_by: before.audit.updated_by });
  }
  return out;
}
