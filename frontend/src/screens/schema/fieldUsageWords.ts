// The words for what reads a field: in the preview of a type change and in the confirmation of a delete.
import type { FieldUsage, TestUse } from '../../engine/schemaAnswers';
import type { Translate } from '../../i18n';

/** Field names as one "a, b and c" list in the page language. */
export function andList(code: string, names: readonly string[]): string {
  return new Intl.ListFormat(code, { style: 'long', type: 'conjunction' }).format(names);
}

type NameList = 'calculations' | 'checks' | 'highlights' | 'roles' | 'relationships' | 'saved_finds' | 'forms' | 'grids' | 'macros' | 'reports' | 'worksheets';

/** Keys built from the kinds of design that read a field. */
export const usageKeys = (
  ['calculations', 'checks', 'highlights', 'roles', 'relationships', 'saved_finds', 'forms', 'grids', 'messages', 'macros', 'reports', 'worksheets'] as const
).map((kind) => `designer.uses.${kind}`);

interface Words {
  t: Translate;
  code: string;
  separator: string;
  /** Display names of the field's table's fields, for unique-together rules given as idents. */
  fieldName: (ident: string) => string;
}

function named(w: Words, kind: NameList, names: readonly string[] | undefined): string[] {
  return names && names.length > 0 ? [w.t(`designer.uses.${kind}`, { names: names.join(w.separator) })] : [];
}

function together(w: Words, rules: readonly string[][] | undefined): string[] {
  return (rules ?? []).map((rule) => w.t('designer.together.reads', { fields: andList(w.code, rule.map(w.fieldName)) }));
}

/** Who reads the field, shown beside the preview of a type change. */
export function readersBeforeRetype(w: Words, u: FieldUsage): string[] {
  return [
    ...named(w, 'calculations', u.calculations),
    ...named(w, 'checks', u.checks),
    ...named(w, 'relationships', u.relationships),
    ...(u.summaries ?? []).map((s) => w.t('designer.retype.readBySummary', { field: s.field, table: s.table })),
    ...named(w, 'highlights', u.highlights),
    ...named(w, 'reports', u.reports),
    ...named(w, 'saved_finds', u.saved_finds),
    ...named(w, 'worksheets', u.worksheets),
    ...named(w, 'roles', u.roles),
  ];
}

export interface DropWarning {
  /** What goes with the field or has to be mended, in the order people read it. */
  lines: string[];
  /** Tests that read the field: while any stands, the field cannot be deleted. */
  blockers: string[];
}

/** The parts of a message-table set-up that the engine names in a field's uses. */
const messageParts = new Set(['sent', 'from', 'to', 'cc', 'subject', 'text', 'attachments', 'message_id', 'address', 'label']);
export const messageUsageKeys = [...messageParts, 'other'].map((part) => `messages.usage.${part}`);

function testWords(t: Translate, test: TestUse): string {
  return test.form ? t('designer.confirm.testOnButton', { name: test.name, form: test.form }) : t('designer.confirm.testInMacro', { name: test.name });
}

/** The confirmation of a field's delete; an empty list of lines means nothing reads the field. */
export function dropWarning(w: Words, u: FieldUsage): DropWarning {
  const tests = u.tests ?? [];
  const inTests = new Set(tests.filter((x) => !x.form).map((x) => x.name));
  // Each way a message table depends on the field is its own line, in the engine's order.
  const messages = (u.messages ?? []).map((m) => w.t(messageParts.has(m.part) ? `messages.usage.${m.part}` : 'messages.usage.other', { table: m.customers }));
  return {
    lines: [
      // Worked-out fields that read the field are deleted with it, so they are named first.
      ...(u.calculations && u.calculations.length > 0 ? [w.t('designer.confirm.calculations', { names: u.calculations.join(w.separator) })] : []),
      ...together(w, u.unique_together),
      ...named(w, 'checks', u.checks),
      ...(u.summaries ?? []).map((s) => w.t('designer.confirm.summary', { field: s.field, table: s.table })),
      ...named(w, 'highlights', u.highlights),
      ...named(w, 'roles', u.roles),
      ...named(w, 'relationships', u.relationships),
      ...named(w, 'saved_finds', u.saved_finds),
      ...named(w, 'forms', u.forms),
      ...named(w, 'grids', u.grids),
      ...messages,
      ...named(
        w,
        'macros',
        (u.macros ?? []).filter((m) => !inTests.has(m)),
      ),
      ...named(w, 'reports', u.reports),
      ...named(w, 'worksheets', u.worksheets),
    ],
    blockers: tests.map((x) => testWords(w.t, x)),
  };
}
