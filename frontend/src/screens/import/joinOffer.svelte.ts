// The store "joinOffer": joins that tables just imported suggest by sharing field names with each
// other and with the tables already here, each run the way the data says (the side whose values
// stand once is the "one" side), offered to be made as relationships in one go.
import { engineClient } from '../../engine/client';
import { apps } from '../../app/apps.svelte';
import { messageOf } from '../../engine/said';
import { language } from '../../i18n';
import type { FieldDef, Relationship, TableDef } from '../../wire/protocol';

/** Names too common to say two tables hold the same record. */
const commonNames = new Set([
  'name',
  'title',
  'description',
  'notes',
  'note',
  'memo',
  'comments',
  'comment',
  'remarks',
  'address',
  'address1',
  'address2',
  'street',
  'city',
  'town',
  'state',
  'county',
  'country',
  'zip',
  'zipcode',
  'postcode',
  'postalcode',
  'phone',
  'telephone',
  'fax',
  'mobile',
  'email',
  'date',
  'created',
  'updated',
  'modified',
  'amount',
  'total',
  'subtotal',
  'tax',
  'price',
  'cost',
  'qty',
  'quantity',
  'status',
  'type',
  'category',
  'active',
  'deleted',
]);

export function normalisedName(name: string): string {
  return name.toLowerCase().replace(/[\s_.-]+/g, '');
}

function joinKind(field: FieldDef): string {
  const kind = field.field_type.kind;
  if (kind === 'text' || kind === 'memo') return 'text';
  if (kind === 'integer' || kind === 'number' || kind === 'decimal') return 'number';
  return kind;
}

function keyLike(field: FieldDef): boolean {
  const kind = field.field_type.kind;
  return (kind === 'text' || kind === 'integer') && !commonNames.has(normalisedName(field.display_name));
}

function joinKey(field: FieldDef): string {
  return `${normalisedName(field.display_name)}:${joinKind(field)}`;
}

export interface Side {
  table: string;
  tableName: string;
  field: string;
  fieldName: string;
}

export interface Offer {
  name: string;
  /** The side where a value stands once. */
  from: Side;
  /** The side that may hold it many times. */
  to: Side;
  checked: boolean;
  /** The join key of an unsettled group, whose direction is for the person to say. */
  group: string | null;
  groupName: string | null;
  /** A join from a table that arrived to one already here. */
  existing: boolean;
  /** Making it means making `from`'s field unique first. */
  makesUnique: boolean;
}

/** Whether a field holds each value once: yes, no, or the data could not tell. */
export type Could = 'yes' | 'no' | 'unknown';

interface Member {
  table: TableDef;
  field: FieldDef;
  arrived: boolean;
  place: number;
}

function sideOf(m: Member): Side {
  return { table: m.table.ident, tableName: m.table.display_name, field: m.field.ident, fieldName: m.field.display_name };
}

/** Members per join key, tables in order: the arrived ones as given, then the rest. */
function groupsOf(tables: TableDef[], arrived: string[], allFields: boolean): Map<string, Member[]> {
  const order = [
    ...arrived.map((a) => tables.find((t) => t.ident === a)).filter((t): t is TableDef => !!t),
    ...tables.filter((t) => !arrived.includes(t.ident)),
  ];
  const groups = new Map<string, Member[]>();
  order.forEach((table, place) => {
    const seen = new Set<string>();
    for (const field of table.fields) {
      if (field.calculated || (!allFields && !keyLike(field))) continue;
      const key = joinKey(field);
      if (seen.has(key)) continue;
      seen.add(key);
      const list = groups.get(key) ?? [];
      list.push({ table, field, arrived: arrived.includes(table.ident), place });
      groups.set(key, list);
    }
  });
  for (const [key, members] of groups) {
    if (members.length < 2 || !members.some((m) => m.arrived)) groups.delete(key);
  }
  return groups;
}

/** A key for the uniqueness answers: table and field. */
export function fieldKey(table: string, field: string): string {
  return `${table}\u0000${field}`;
}

/**
 * The offers among the arrived tables and the others, from their definitions, the relationships
 * already made, and what the data says of each shared field that is not unique.
 */
export function buildOffers(tables: TableDef[], arrived: string[], relationships: Relationship[], could: Map<string, Could>, mode: 'single' | 'set'): Offer[] {
  const isUnique = (m: Member) => m.field.unique === true;
  const canBeOne = (m: Member) => isUnique(m) || could.get(fieldKey(m.table.ident, m.field.ident)) === 'yes';
  const taken = new Set(relationships.map((r) => r.name.trim().toLowerCase()));
  const joined = (a: string, b: string) => relationships.some((r) => (r.from.table === a && r.to.table === b) || (r.from.table === b && r.to.table === a));

  const orient = (a: Member, b: Member): [Member, Member] => {
    if (isUnique(a) !== isUnique(b)) return isUnique(a) ? [a, b] : [b, a];
    if (canBeOne(a) !== canBeOne(b)) return canBeOne(a) ? [a, b] : [b, a];
    if (a.arrived !== b.arrived) return a.arrived ? [b, a] : [a, b];
    return a.place <= b.place ? [a, b] : [b, a];
  };
  const name = (table: string, field: string) => {
    const candidates = [table, `${table} (${field})`];
    let found = candidates.find((c) => !taken.has(c.trim().toLowerCase()));
    for (let n = 2; !found; n++) {
      const next = `${table} (${field}) ${n}`;
      if (!taken.has(next.trim().toLowerCase())) found = next;
    }
    taken.add(found.trim().toLowerCase());
    return found;
  };
  const offer = (from: Member, to: Member, checked: boolean, group: [string, string] | null, existing: boolean): Offer | null => {
    if ((!from.arrived && !to.arrived) || joined(from.table.ident, to.table.ident)) return null;
    const arrivedSide = to.arrived || !from.arrived ? to : from;
    return {
      name: name(to.table.display_name, arrivedSide.field.display_name),
      from: sideOf(from),
      to: sideOf(to),
      checked,
      group: group?.[0] ?? null,
      groupName: group?.[1] ?? null,
      existing,
      makesUnique: !isUnique(from) && canBeOne(from) && !canBeOne(to),
    };
  };
  /** A group's members offered among themselves: one pair, one "one" side, or every pair for the person. */
  const among = (key: string, members: Member[], existing: boolean): Offer[] => {
    const out: (Offer | null)[] = [];
    if (members.length === 2) {
      const [from, to] = orient(members[0]!, members[1]!);
      out.push(offer(from, to, true, null, existing));
    } else {
      const ones = members.filter(canBeOne);
      if (ones.length === 1) {
        for (const m of members) if (m !== ones[0]) out.push(offer(ones[0]!, m, true, null, existing));
      } else {
        const first = members.find((m) => m.arrived) ?? members[0]!;
        for (let i = 0; i < members.length; i++) {
          for (let j = i + 1; j < members.length; j++) {
            const [from, to] = orient(members[i]!, members[j]!);
            out.push(offer(from, to, false, [key, first.field.display_name], existing));
          }
        }
      }
    }
    return out.filter((o): o is Offer => o !== null);
  };

  const own: Offer[] = [];
  const toExisting: Offer[] = [];
  for (const [key, members] of groupsOf(tables, arrived, false)) {
    if (mode === 'single') {
      own.push(...among(key, members, false));
      continue;
    }
    const newOnes = members.filter((m) => m.arrived);
    const old = members.filter((m) => !m.arrived);
    if (newOnes.length >= 2) own.push(...among(key, newOnes, false));
    const oldOnes = old.filter(canBeOne);
    const joinTo = oldOnes.length === 1 ? oldOnes : old;
    for (const m of newOnes) {
      for (const o of joinTo) {
        const [from, to] = orient(o, m);
        const made = offer(from, to, false, null, true);
        if (made) toExisting.push(made);
      }
    }
  }
  return [...own, ...toExisting];
}

/** Fields shared by name across tables that are not offered because they do not look like keys. */
export function notOfferedNames(tables: TableDef[], arrived: string[]): { name: string; tables: number }[] {
  const byName = new Map<string, { name: string; tables: Set<string> }>();
  for (const members of groupsOf(tables, arrived, true).values()) {
    if (members.every((m) => keyLike(m.field))) continue;
    const first = members.find((m) => m.arrived) ?? members[0]!;
    const key = normalisedName(first.field.display_name);
    const entry = byName.get(key) ?? { name: first.field.display_name, tables: new Set<string>() };
    for (const m of members) if (!keyLike(m.field)) entry.tables.add(m.table.ident);
    byName.set(key, entry);
  }
  const collator = new Intl.Collator(language.current, { numeric: true, sensitivity: 'base' });
  return [...byName.values()]
    .filter((e) => e.tables.size >= 2)
    .map((e) => ({ name: e.name, tables: e.tables.size }))
    .sort((a, b) => b.tables - a.tables || collator.compare(a.name, b.name));
}

/** The offers between one new table and the others, as a one-file import makes them. */
export function offersFor(arrived: TableDef, others: TableDef[], existing: Relationship[]): Offer[] {
  const tables = [arrived, ...others.filter((t) => t.ident !== arrived.ident)];
  return buildOffers(tables, [arrived.ident], existing, new Map(), 'single');
}

/** What the data says of a field that is not unique: whether each value stands in one record. */
async function couldBeUnique(table: TableDef, field: FieldDef): Promise<Could> {
  const client = engineClient();
  try {
    const empty = await client.rows(table.ident, [], 0, 1, { requests: [{ criteria: [{ field: field.ident, test: 'empty' }] }] });
    const records = Number(empty.table_total);
    if (records === 0) return 'unknown';
    if (Number(empty.total) * 2 >= records) return 'no';
    const filled = { requests: [{ criteria: [{ field: field.ident, test: 'not_empty' as const }] }] };
    const counted = await client.runQuery({ table: table.ident, group_by: [field.ident], summaries: [{ field: field.ident, summary: 'count' }], find: filled });
    if (counted.rows.some((row) => Number(row[1]?.value ?? 0) > 1)) return 'no';
    if (!counted.truncated) return 'yes';
    const other = table.fields.find((f) => f.ident !== field.ident && !f.summarises && f.required === true);
    if (!other) return 'unknown';
    const most = await client.runQuery({
      table: table.ident,
      group_by: [field.ident],
      summaries: [{ field: other.ident, summary: 'count' }],
      find: filled,
      sort: [{ field: other.ident, descending: true }],
    });
    return Number(most.rows[0]?.[1]?.value ?? 0) <= 1 ? 'yes' : 'no';
  } catch {
    return 'unknown';
  }
}

class JoinOfferStore {
  offers = $state<Offer[]>([]);
  made = $state<Offer[]>([]);
  arrived = $state<string[]>([]);
  notOffered = $state<{ name: string; tables: number }[]>([]);
  notUnique = $state<{ name: string; table: string; field: string; failure: string }[]>([]);
  looking = $state(false);
  joining = $state(false);
  problem = $state<string | null>(null);
  lookFailure = $state<string | null>(null);
  mode = $state<'single' | 'set'>('single');
  #generation = 0;

  get chosen(): Offer[] {
    return this.offers.filter((o) => o.checked);
  }
  get own(): Offer[] {
    return this.offers.filter((o) => !o.existing);
  }
  get toExisting(): Offer[] {
    return this.offers.filter((o) => o.existing);
  }

  clear(): void {
    this.#generation++;
    this.offers = [];
    this.made = [];
    this.arrived = [];
    this.notOffered = [];
    this.notUnique = [];
    this.problem = null;
    this.lookFailure = null;
    this.looking = false;
  }

  /** The joins of a new table made by a one-file import, found by its display name. */
  async offerFor(tableName: string): Promise<void> {
    this.clear();
    try {
      const tables = (await engineClient().tables()) as unknown as { ident: string; display_name: string }[];
      const arrived = tables.find((t) => t.display_name === tableName);
      if (!arrived) return;
      // The new table joins the app the person works in, as a table made on the schema screen does.
      if (apps.current) await apps.addTable(apps.current, arrived.ident);
      await this.offerAmong([arrived.ident], 'single');
    } catch (failure) {
      this.lookFailure = messageOf(failure);
    }
  }

  async offerAmong(arrived: string[], mode: 'single' | 'set'): Promise<void> {
    const generation = ++this.#generation;
    const ticks = new Map(this.offers.map((o) => [`${o.from.table}.${o.from.field}>${o.to.table}.${o.to.field}`, o.checked]));
    this.arrived = [...arrived];
    this.mode = mode;
    this.lookFailure = null;
    if (arrived.length === 0) {
      this.offers = [];
      this.notOffered = [];
      return;
    }
    this.looking = true;
    try {
      const client = engineClient();
      const list = (await client.tables()) as unknown as { ident: string }[];
      const definitions: TableDef[] = [];
      for (const t of list) {
        try {
          definitions.push((await client.table(t.ident)) as unknown as TableDef);
        } catch (failure) {
          if (arrived.includes(t.ident)) throw failure;
        }
      }
      const relationships = (await client.relationships()) as unknown as Relationship[];
      const could = new Map<string, Could>();
      for (const members of groupsOf(definitions, arrived, false).values()) {
        for (const m of members) {
          const key = fieldKey(m.table.ident, m.field.ident);
          if (m.field.unique !== true && !could.has(key)) could.set(key, await couldBeUnique(m.table, m.field));
        }
      }
      if (generation !== this.#generation) return;
      const offers = buildOffers(definitions, arrived, relationships, could, mode);
      for (const o of offers) {
        const tick = ticks.get(`${o.from.table}.${o.from.field}>${o.to.table}.${o.to.field}`);
        if (tick !== undefined) o.checked = tick;
      }
      this.offers = offers;
      this.notOffered = notOfferedNames(definitions, arrived);
    } catch (failure) {
      if (generation !== this.#generation) return;
      this.offers = [];
      this.notOffered = [];
      this.lookFailure = messageOf(failure);
    } finally {
      if (generation === this.#generation) this.looking = false;
    }
  }

  async lookAgain(): Promise<void> {
    await this.offerAmong(this.arrived, this.mode);
  }

  tickGroup(group: string, on: boolean): void {
    for (const o of this.offers) if (o.group === group) o.checked = on;
  }

  async joinTicked(): Promise<boolean> {
    this.joining = true;
    this.problem = null;
    const madeUnique = new Set<string>();
    try {
      for (const offer of this.chosen) {
        const key = fieldKey(offer.from.table, offer.from.field);
        if (offer.makesUnique && !madeUnique.has(key)) {
          madeUnique.add(key);
          try {
            await engineClient().setFieldUnique(offer.from.table, offer.from.field);
          } catch (failure) {
            this.notUnique = [...this.notUnique, { name: offer.name, table: offer.from.tableName, field: offer.from.fieldName, failure: messageOf(failure) }];
          }
        }
        try {
          await engineClient().saveRelationship({
            name: offer.name,
            from: { table: offer.from.table, fields: [offer.from.field] },
            to: { table: offer.to.table, fields: [offer.to.field] },
          });
        } catch (failure) {
          this.problem = messageOf(failure);
          return false;
        }
        this.offers = this.offers.filter((o) => o !== offer);
        this.made = [...this.made, offer];
      }
      return true;
    } finally {
      this.joining = false;
    }
  }
}

export const joinOffer = new JoinOfferStore();
