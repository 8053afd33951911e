// The store "joinOffer": joins that a table just imported suggests by sharing field names with the
// tables already here, offered to be made as relationships in one go.
import { engineClient } from '../../engine/client';
import { messageOf } from '../../engine/said';
import type { FieldDef, Relationship, TableDef } from '../../engine/protocol';

/** Names too common to say two tables hold the same record. */
const commonNames = new Set([
  'name', 'title', 'description', 'notes', 'note', 'memo', 'comments', 'comment', 'remarks', 'address', 'address1',
  'address2', 'street', 'city', 'town', 'state', 'county', 'country', 'zip', 'zipcode', 'postcode', 'postalcode', 'phone',
  'telephone', 'fax', 'mobile', 'email', 'date', 'created', 'updated', 'modified', 'amount', 'total', 'subtotal', 'tax',
  'price', 'cost', 'qty', 'quantity', 'status', 'type', 'category', 'active', 'deleted',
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
  return (kind === 'text' || kind === 'integer') && !commonNames.has(normalisedName(field.display_name)) && !field.calculated;
}

export interface Offer {
  name: string;
  from: { table: string; tableName: string; field: string; fieldName: string };
  to: { table: string; tableName: string; field: string; fieldName: string };
  checked: boolean;
}

function side(table: TableDef, field: FieldDef) {
  return { table: table.ident, tableName: table.display_name, field: field.ident, fieldName: field.display_name };
}

/** The offers between the new table and the others: one per shared key-like field and table. */
export function offersFor(arrived: TableDef, others: TableDef[], existing: Relationship[]): Offer[] {
  const taken = new Set(existing.map((r) => r.name.trim().toLowerCase()));
  const joined = (a: string, b: string) =>
    existing.some((r) => (r.from.table === a && r.to.table === b) || (r.from.table === b && r.to.table === a));
  const offers: Offer[] = [];
  for (const mine of arrived.fields.filter(keyLike)) {
    const key = `${normalisedName(mine.display_name)}:${joinKind(mine)}`;
    for (const other of others) {
      if (other.ident === arrived.ident || joined(other.ident, arrived.ident)) continue;
      const theirs = other.fields.find((f) => keyLike(f) && `${normalisedName(f.display_name)}:${joinKind(f)}` === key);
      if (!theirs) continue;
      // The side whose value stands once is the one already here, unless only the new one is unique.
      const newIsOne = mine.unique === true && theirs.unique !== true;
      const [from, to] = newIsOne ? [side(arrived, mine), side(other, theirs)] : [side(other, theirs), side(arrived, mine)];
      const candidates = [to.tableName, `${to.tableName} (${to.fieldName})`];
      let name = candidates.find((c) => !taken.has(c.trim().toLowerCase()));
      for (let n = 2; !name; n++) {
        const next = `${to.tableName} (${to.fieldName}) ${n}`;
        if (!taken.has(next.toLowerCase())) name = next;
      }
      taken.add(name.trim().toLowerCase());
      offers.push({ name, from, to, checked: true });
    }
  }
  return offers;
}

class JoinOfferStore {
  offers = $state<Offer[]>([]);
  made = $state<Offer[]>([]);
  looking = $state(false);
  joining = $state(false);
  problem = $state<string | null>(null);
  #generation = 0;

  get chosen(): Offer[] {
    return this.offers.filter((o) => o.checked);
  }

  clear(): void {
    this.#generation++;
    this.offers = [];
    this.made = [];
    this.problem = null;
    this.looking = false;
  }

  async offerFor(tableName: string): Promise<void> {
    const generation = ++this.#generation;
    this.offers = [];
    this.made = [];
    this.problem = null;
    this.looking = true;
    try {
      const client = engineClient();
      const tables = (await client.tables()) as unknown as { ident: string; display_name: string }[];
      const arrivedSummary = tables.find((t) => t.display_name === tableName);
      if (!arrivedSummary) return;
      const definitions = (await Promise.all(tables.map((t) => client.table(t.ident)))) as unknown as TableDef[];
      const relationships = (await client.relationships()) as unknown as Relationship[];
      if (generation !== this.#generation) return;
      const arrived = definitions.find((d) => d.ident === arrivedSummary.ident)!;
      this.offers = offersFor(arrived, definitions, relationships);
    } catch (failure) {
      if (generation === this.#generation) this.problem = messageOf(failure);
    } finally {
      if (generation === this.#generation) this.looking = false;
    }
  }

  async joinTicked(): Promise<boolean> {
    this.joining = true;
    this.problem = null;
    try {
      for (const offer of this.chosen) {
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
