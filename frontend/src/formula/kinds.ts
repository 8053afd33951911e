// The result kinds of formulas, their describing words and how fields map onto them.
import type { FieldDef, FieldType, TableDef } from '../wire/protocol';

export type KindName = 'text' | 'integer' | 'number' | 'money' | 'boolean' | 'date' | 'time' | 'timestamp';

export interface Kind {
  name: KindName;
  /** Decimal places; only amounts carry one. */
  scale?: number;
}

const WORDS: Record<KindName, string> = {
  text: 'text',
  integer: 'a whole number',
  number: 'a number',
  money: 'an amount',
  boolean: 'yes or no',
  date: 'a date',
  time: 'a time',
  timestamp: 'a date and time',
};

/** The words every type message shows for a kind. */
export function describeKind(kind: Kind): string {
  return WORDS[kind.name];
}

export function kindOfFieldType(type: FieldType): Kind {
  switch (type.kind) {
    case 'text':
    case 'memo':
      return { name: 'text' };
    case 'decimal':
      return { name: 'money', scale: type.scale };
    default:
      return { name: type.kind };
  }
}

/** The field type a formula's result is stored as. */
export function fieldTypeOfKind(kind: Kind): FieldType {
  switch (kind.name) {
    case 'text':
      return { kind: 'text', max_len: null };
    case 'integer':
    case 'number':
    case 'boolean':
    case 'date':
    case 'time':
      return { kind: kind.name };
    case 'money':
      return { kind: 'decimal', scale: kind.scale ?? 4, currency: null };
    default:
      return { kind: 'timestamp' };
  }
}

export function isNumeric(kind: Kind): boolean {
  return kind.name === 'integer' || kind.name === 'number' || kind.name === 'money';
}

export function isTextLike(kind: Kind): boolean {
  return kind.name === 'text' || kind.name === 'date' || kind.name === 'time' || kind.name === 'timestamp';
}

export function scaleOf(kind: Kind): number {
  return kind.scale ?? 0;
}

/** A field is worked out when it is calculated or carries a formula of its own. */
export function isWorkedOut(field: FieldDef): boolean {
  return field.calculated === true || (field['formula'] !== undefined && field['formula'] !== null);
}

/** The first field whose display name, then whose ident, matches the name ignoring letter case. */
export function findFormulaField(table: TableDef, name: string): FieldDef | undefined {
  const wanted = name.toLowerCase();
  return table.fields.find((f) => f.display_name.toLowerCase() === wanted) ?? table.fields.find((f) => f.ident.toLowerCase() === wanted);
}
