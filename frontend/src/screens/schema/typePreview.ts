// The words of a type change's preview: what happens to the records, and what changes with the field.
import type { FieldDef, Value } from '../../wire/protocol';
import type { TypeChange } from '../../engine/schemaAnswers';
import { renderSaid } from '../../engine/said';
import { typeWords } from './fieldTypes';
import type { Translate } from '../../i18n';

/** What a change of the type editor is, decided from the field as it is and the editor's choice. */
export type ChangeMode = 'none' | 'look' | 'retype' | 'calculate' | 'uncalculate';

export interface Preview {
  /** Why the change cannot be made; the change cannot go ahead while it is set. */
  blocked: string | null;
  lines: string[];
  examples: string[];
}

const count = (n: number | bigint | undefined) => Number(n ?? 0);

function valueText(v: Value): string {
  return v.type === 'null' ? '—' : String(v.value);
}

export function previewOf(t: Translate, mode: ChangeMode, field: FieldDef, change: TypeChange | null): Preview {
  if (mode === 'look') return { blocked: null, lines: [t('designer.shown.lookOnly')], examples: [] };
  if (!change || mode === 'none') return { blocked: null, lines: [], examples: [] };
  if (change.blocked) return { blocked: renderSaid(t, change.blocked_said) ?? change.blocked, lines: [], examples: [] };
  if (mode === 'calculate') {
    const differ = count(change.differ);
    const filled = count(change.filled);
    const examples = (change.differences ?? []).map((d) =>
      t('designer.retype.example', { id: String(d.id), held: valueText(d.held), works_out: valueText(d.works_out) }),
    );
    const wasWorkedOut = Boolean(field.calculated || field.summarises);
    const lines: string[] = [];
    if (wasWorkedOut) lines.push(differ > 0 ? t('designer.retype.reworked', { count: differ }) : t('designer.retype.reworkedNone'));
    else if (differ === 0) lines.push(t('designer.retype.differNone'));
    else {
      if (differ > filled) lines.push(t('designer.retype.differ', { count: differ - filled }));
      if (filled > 0) lines.push(t('designer.retype.filled', { count: filled }));
    }
    return { blocked: null, lines, examples };
  }
  const kept = count(change.kept);
  const lost = count(change.lost);
  const total = kept + lost;
  let line: string;
  if (total === 0) line = t('designer.retype.nothingHeld');
  else if (lost === 0) line = t('designer.retype.allKept', { count: kept });
  else line = t('designer.retype.someLost', { kept: String(kept), total: String(total), lost: String(lost), type: typeWords(t, change.to) });
  return { blocked: null, lines: [line], examples: lost > 0 ? change.examples : [] };
}

/** True when the records hold values the new type cannot, which going ahead would throw away. */
export function losesValues(mode: ChangeMode, change: TypeChange | null): boolean {
  return mode === 'retype' && !!change && !change.blocked && count(change.lost) > 0;
}

/** What the field loses by becoming worked out. */
export function changesWithField(t: Translate, mode: ChangeMode, field: FieldDef, change: TypeChange | null): string[] {
  if (mode !== 'calculate' || field.calculated || field.summarises) return [];
  const lines = [t('designer.retype.replaced')];
  if (field.required) lines.push(t('designer.retype.notRequired'));
  if (Array.isArray(field.rules) && field.rules.length > 0) lines.push(t('designer.retype.rulesGo'));
  if (field.default_value) lines.push(t('designer.retype.startGoes'));
  const hidden = change?.hidden_from ?? [];
  if (hidden.length > 0) lines.push(t('designer.retype.hiddenFrom', { roles: hidden.join(t('host.listSeparator')) }));
  return lines;
}

/** True when going ahead would replace values people typed, so the change is confirmed first. */
export function replacesTypedValues(mode: ChangeMode, field: FieldDef, change: TypeChange | null): boolean {
  if (mode !== 'calculate' || field.calculated || field.summarises || !change) return false;
  return count(change.differ) > count(change.filled);
}

/** The stored designs the change deletes or rewrites, and those left running a find that goes, in the person's words. */
export function goesWithChange(t: Translate, mode: ChangeMode, change: TypeChange | null): string[] {
  if (mode === 'none' || mode === 'look' || !change || change.blocked) return [];
  return (change.goes ?? []).map((s) => renderSaid(t, s) ?? s.key);
}
