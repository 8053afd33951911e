// The checks a relationship passes before it is kept, first problem first, as the host makes them:
// a name, key fields paired on both sides and no more than eight pairs, each pair's fields there
// and able to hold equal values, and no other relationship already joining the same fields.
import type { FieldType, Relationship, TableDef } from '../../../wire/generated/commands';
import { holdsSaid } from '../value/cellValues';
import { invalid, noSuchField, refuse, said, withPart } from '../value/refusals';

const MOST_PAIRS = 8;
const RECORD_ID = '_id';

type Kind = FieldType['kind'];

// What a key holds, in a join refusal's words: a text's length or an amount's scale does not
// matter to whether two keys can meet.
const joinWords: Record<Kind, string> = {
  text: 'text',
  memo: 'long text',
  integer: 'whole numbers',
  number: 'numbers',
  decimal: 'exact amounts',
  boolean: 'yes or no',
  date: 'dates',
  time: 'times',
  timestamp: 'dates and times',
};

// Texts meet texts, numbers of any kind meet numbers, every other kind only itself.
const family = (kind: Kind) => (kind === 'memo' ? 'text' : kind === 'integer' || kind === 'decimal' ? 'number' : kind);

const keyType = (table: TableDef, ident: string): FieldType | null =>
  ident === RECORD_ID ? { kind: 'integer' } : (table.fields.find((f) => f.ident === ident)?.field_type ?? null);

const nameOf = (table: TableDef, ident: string) =>
  ident === RECORD_ID ? 'Record number' : (table.fields.find((f) => f.ident === ident)?.display_name ?? ident);

const sameSide = (a: Relationship['from'], b: Relationship['from']) =>
  a.table === b.table && a.fields.length === b.fields.length && a.fields.every((f, i) => f === b.fields[i]);

/** Refuses a relationship the host would refuse; `name` is its trimmed name. */
export function checkRelationship(r: Relationship, name: string, from: TableDef, to: TableDef, others: Iterable<Relationship>): void {
  if (name === '') refuse(invalid('a relationship needs a name', said('join.needsName')));
  const fromKeys = r.from.fields;
  const toKeys = r.to.fields;
  if (fromKeys.length === 0 || toKeys.length === 0) refuse(invalid('a relationship needs a field on each side', said('join.needsFields')));
  if (fromKeys.length !== toKeys.length) {
    const fromCount = String(fromKeys.length);
    const toCount = String(toKeys.length);
    refuse(
      invalid(
        `the fields are matched in pairs, and this has ${fromCount} on the '${from.display_name}' side and ${toCount} on the '${to.display_name}' side`,
        said('join.unpaired', { fromCount, from: from.display_name, toCount, to: to.display_name }),
      ),
    );
  }
  if (fromKeys.length > MOST_PAIRS) {
    refuse(invalid(`a relationship can match on at most ${MOST_PAIRS} fields a side`, said('join.tooMany', { max: String(MOST_PAIRS) })));
  }
  fromKeys.forEach((fromKey, i) => {
    const toKey = toKeys[i]!;
    const fromType = keyType(from, fromKey) ?? refuse(noSuchField(fromKey, from.display_name));
    const toType = keyType(to, toKey) ?? refuse(noSuchField(toKey, to.display_name));
    if (family(fromType.kind) === family(toType.kind)) return;
    const fromField = nameOf(from, fromKey);
    const toField = nameOf(to, toKey);
    const fromHolds = joinWords[fromType.kind];
    const toHolds = joinWords[toType.kind];
    let message = said('join.incomparable', { fromField, toField, from: from.display_name, to: to.display_name });
    message = withPart(message, 'fromHolds', fromHolds, holdsSaid(fromType));
    message = withPart(message, 'toHolds', toHolds, holdsSaid(toType));
    refuse(
      invalid(
        `'${fromField}' in '${from.display_name}' holds ${fromHolds}, and '${toField}' in '${to.display_name}' holds ${toHolds} \u2014 their values cannot match`,
        message,
      ),
    );
  });
  for (const other of others) {
    if (other.name === name) continue;
    const twin = (sameSide(other.from, r.from) && sameSide(other.to, r.to)) || (sameSide(other.from, r.to) && sameSide(other.to, r.from));
    if (!twin) continue;
    refuse(
      invalid(
        `'${other.name}' already joins '${from.display_name}' to '${to.display_name}' on those fields. One join is enough: a formula or a panel can use '${other.name}' \u2014 or rename it, if the name is what you want to change.`,
        said('join.twin', { twin: other.name, from: from.display_name, to: to.display_name }),
      ),
    );
  }
}
