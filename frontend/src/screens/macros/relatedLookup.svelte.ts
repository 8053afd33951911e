// What the relationships a form reads fields through lead to: the far table, its fields and the join
// fields on this table's side. The form view, the form designer and the report pages draw related fields
// from it; it follows the relationships and table definitions the page holds.
import { untrack } from 'svelte';
import type { FieldDef, Related, TableDef } from '../../wire/protocol';
import type { Form } from '../../wire/generated/commands';
import { relationships } from '../../app/relationships.svelte';
import type { FarSide } from '../../app/relationshipSides';
import { schema } from '../../app/schema.svelte';

/** What one relationship leads to from the table. */
export interface RelatedEntry {
  relationship: string;
  /** The far table's ident. */
  table: string;
  /** The far table's display name. */
  tableName: string;
  fields: FieldDef[];
  /** The far side holds one record for each record here. */
  one: boolean;
  /** The join fields on this table's side, and their names as the relationship gives them. */
  near: string[];
  nearNames: string[];
}

/** By relationship name; null when the relationship or its far table cannot be found. */
export type RelatedMap = Record<string, RelatedEntry | null>;

/** The distinct relationships the form's field items read through, in item order. */
export function fieldVias(form: Form | null | undefined): string[] {
  if (!form) return [];
  const seen = new Set<string>();
  for (const item of form.items) if (item.item === 'field' && typeof item.via === 'string' && item.via !== '') seen.add(item.via);
  return [...seen];
}

/** Where a look-up reads relationships and table definitions; the page's stores unless a test gives others. */
export interface LookupSources {
  ensureRelationships(): Promise<void>;
  named(name: string): Related | null;
  fromTable(name: string, table: string): FarSide | null;
  describe(table: string): Promise<TableDef>;
}

const pageSources: LookupSources = {
  ensureRelationships: () => relationships.ensure(),
  named: (name) => relationships.named(name),
  fromTable: (name, table) => relationships.fromTable(name, table),
  describe: (table) => schema.describe(table),
};

async function entryOf(table: string, via: string, sources: LookupSources): Promise<RelatedEntry | null> {
  const far = sources.fromTable(via, table);
  const r = sources.named(via);
  if (!far || !r) return null;
  let def: TableDef;
  try {
    def = await sources.describe(far.table);
  } catch {
    return null;
  }
  const fromHere = r.from.table === table;
  return {
    relationship: via,
    table: far.table,
    tableName: far.tableName,
    fields: def.fields,
    one: !far.many,
    near: [...(fromHere ? r.from.fields : r.to.fields)],
    nearNames: [...((fromHere ? r.from_field_names : r.to_field_names) ?? [])],
  };
}

/** One computation of the map: every via's entry, or null for one that cannot be found. */
export async function lookUpRelated(table: string | null | undefined, vias: readonly string[], sources: LookupSources = pageSources): Promise<RelatedMap> {
  if (!table || vias.length === 0) return {};
  try {
    await sources.ensureRelationships();
  } catch {
    // A failed read leaves the relationships unknown, and each via then finds nothing.
  }
  const entries = await Promise.all(vias.map((via) => entryOf(table, via, sources)));
  const map: RelatedMap = {};
  vias.forEach((via, i) => {
    map[via] = entries[i] ?? null;
  });
  return map;
}

/** A look-up kept up to date; `map` is replaced whole once a computation ends that no later one overtook. */
export interface RelatedLookup {
  readonly map: RelatedMap;
}

/**
 * Follows the table and the vias (read again whenever they change), the relationships known and the table
 * definitions the schema store holds. Made while a component starts; when the component goes away,
 * computations still running are dropped.
 */
export function relatedLookup(table: () => string | null | undefined, vias: () => readonly string[], sources: LookupSources = pageSources): RelatedLookup {
  let map = $state.raw<RelatedMap>({});
  let latest = 0;
  // The vias count as one text, so a new list holding the same names starts nothing.
  const viaText = $derived(vias().join('\u0000'));
  const shownTable = $derived(table() ?? null);
  $effect(() => {
    const turn = ++latest;
    const from = shownTable;
    const wanted = viaText === '' ? [] : viaText.split('\u0000');
    void relationships.all;
    void schema.definitions;
    void untrack(() => lookUpRelated(from, wanted, sources)).then((found) => {
      if (turn === latest) map = found;
    });
    return () => {
      // A computation that a later one overtook, or that outlived its screen, publishes nothing.
      if (turn === latest) latest++;
    };
  });
  return {
    get map() {
      return map;
    },
  };
}
