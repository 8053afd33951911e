// The variables store: each table's variables, their values in this window, and finds with those values put in.
import { engineClient } from '../engine/client';
import { dropVariablePlaceholders, usesVariables } from '../engine/designs';
import type { Criterion, FindInput, Value, Variable } from '../wire/protocol';
import { isTextTest, isValueTest } from '../engine/findComparisons';
import { app } from './appStore.svelte';

export type { Variable };

export { fieldOfVariable } from './variableField';

type Rec = Record<string, unknown>;

const nothing: Value = { type: 'null' };

function isRec(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function isEmpty(value: Value): boolean {
  return value.type === 'null' || (value.type === 'text' && value.value.trim() === '');
}

function asText(value: Value): string {
  return value.type === 'text' ? value.value : String(value.value);
}

function variablesIn(listed: unknown): Variable[] {
  return Array.isArray(listed) ? listed.filter((v): v is Variable => isRec(v) && typeof v.ident === 'string' && typeof v.name === 'string') : [];
}

export class VariablesStore {
  /** The variables of each table read so far, by database and table. */
  private lists = $state.raw<Record<string, { table: string; list: Variable[] }>>({});
  /** Values set in this window, by database and table, then by variable ident. */
  private values = $state.raw<Record<string, Record<string, Value>>>({});
  private reading = new Map<string, Promise<void>>();

  /** The variables of one database never stand in for another's tables of the same ident. */
  private keyOf(table: string): string {
    return JSON.stringify([app.report?.database ?? '', table]);
  }

  /** Reads the table's variables unless they are known already. */
  async ensure(table: string): Promise<void> {
    if (this.known(table)) return;
    const key = this.keyOf(table);
    const running = this.reading.get(key);
    if (running) return running;
    const read = this.read(table, key).finally(() => this.reading.delete(key));
    this.reading.set(key, read);
    return read;
  }

  private async read(table: string, key: string): Promise<void> {
    try {
      const list = variablesIn(await engineClient().variables(table));
      this.lists = { ...this.lists, [key]: { table, list } };
    } catch {
      // Unknown variables leave their criteria out of a find, and say so; nothing more is lost.
    }
  }

  /** Reads the variables of this database's tables again (after somebody changed them). */
  async reload(): Promise<void> {
    const tables = Object.entries(this.lists)
      .filter(([key, v]) => key === this.keyOf(v.table))
      .map(([, v]) => v.table);
    this.lists = {};
    await Promise.all(tables.map((t) => this.ensure(t)));
  }

  /** Forgets every variable and value (for a fresh start). */
  reset(): void {
    this.lists = {};
    this.values = {};
    this.reading.clear();
  }

  /** Whether a find names any variable (only such a find needs the table's variables read). */
  uses(find: FindInput | null): boolean {
    return find !== null && usesVariables(find);
  }

  known(table: string): boolean {
    return this.lists[this.keyOf(table)] !== undefined;
  }

  forTable(table: string): Variable[] {
    return this.lists[this.keyOf(table)]?.list ?? [];
  }

  private named(table: string, ident: string): Variable | undefined {
    return this.forTable(table).find((v) => v.ident === ident);
  }

  /** The value set in this window, else the variable's starting value, else null. */
  valueOf(table: string, ident: string): Value {
    return this.values[this.keyOf(table)]?.[ident] ?? this.named(table, ident)?.starts ?? nothing;
  }

  set(table: string, ident: string, value: Value): void {
    const key = this.keyOf(table);
    this.values = { ...this.values, [key]: { ...this.values[key], [ident]: value } };
  }

  /**
   * The find with the values of its variables put in. A criterion whose variable is empty (or unknown)
   * is left out; an omitting request left without criteria is dropped, since it would omit every record.
   */
  filled(table: string, find: FindInput | null): FindInput | null {
    if (!find || !this.uses(find)) return find;
    const plain = dropVariablePlaceholders(find);
    const requests = (plain.requests ?? []).flatMap((request) => {
      const criteria = request.criteria ?? [];
      const kept = criteria.flatMap((c) => this.criterionFilled(table, c));
      if (kept.length === 0 && criteria.length > 0 && request.omit === true) return [];
      return [{ ...request, criteria: kept }];
    });
    return { ...plain, requests };
  }

  private criterionFilled(table: string, criterion: Criterion): Criterion[] {
    if (typeof criterion.variable !== 'string') return [criterion];
    const { variable, ...plain } = criterion;
    const value = this.named(table, variable) ? this.valueOf(table, variable) : nothing;
    if (isEmpty(value)) return [];
    const test = plain.test;
    const where = plain.via === undefined ? { field: plain.field } : { field: plain.field, via: plain.via };
    // A text test takes the value as text, which the engine reads as a plain string; between and
    // the tests for emptiness keep what they hold.
    if (isTextTest(test)) return [{ ...where, test, value: asText(value) }];
    if (isValueTest(test)) return [{ ...where, test, value }];
    return [plain];
  }

  /** The names of the variables the find names whose values are empty, each once. */
  emptyIn(table: string, find: FindInput | null): string[] {
    if (!find || !this.uses(find)) return [];
    const out: string[] = [];
    for (const request of find.requests ?? []) {
      for (const c of request.criteria ?? []) {
        if (typeof c.variable !== 'string') continue;
        const known = this.named(table, c.variable);
        if (known && !isEmpty(this.valueOf(table, c.variable))) continue;
        const name = known?.name ?? c.variable;
        if (!out.includes(name)) out.push(name);
      }
    }
    return out;
  }
}

export const variables = new VariablesStore();
