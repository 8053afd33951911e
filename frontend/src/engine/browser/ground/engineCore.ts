// The shared ground of the in-browser engine's handlers: its state, who acts, the tables as the
// acting person sees them, and the news it publishes.
import type { AnswerKind, EngineAnswers, EngineResponse, FieldDef, Notice, TableDef, TablePermissions, Value } from '../../../wire/generated/commands';
import { compileFormula, evaluateFormula, formulaReferences, tokenizeFormula, type ScopeInput } from '../../../formula/index';
import { emptyState, grantKey, NEWS_KEPT, type EngineState, type StoredRow, type TableState } from './state';
import { noSuchField, noSuchTable, refuse } from '../value/refusals';
import { NULL } from '../value/cellValues';

export interface BrowserEngineOptions {
  /** Milliseconds to wait before each answer. */
  delay?: number;
  /** When set, every `execute` fails with this value instead of answering. */
  failing?: unknown;
  /** "owner" (full rights, the default) or "user" (an account holding the role User). */
  as?: 'owner' | 'user';
  /** The id of the account the person is signed in with; none for the person at the computer holding the file. */
  account?: number;
  /** When set, the engine plays a host of that version. */
  hostVersion?: string;
  /** Called with the path and the text whenever `export_csv` writes. */
  onExport?: (path: string, text: string) => void;
}

/** One answer of the given kind. */
export function answer<K extends AnswerKind>(response: K, ...data: EngineAnswers[K] extends undefined ? [] : [EngineAnswers[K]]): EngineResponse {
  return (data.length === 0 ? { response } : { response, data: data[0] }) as EngineResponse;
}

export const done = (): EngineResponse => answer('done');

const allRights: TablePermissions = { read: true, create: true, update: true, delete: true };

/**
 * The table's own fields a worked-out field's formula reads, a summary's join fields among them; a
 * formula that no longer compiles names them, and null when it cannot even be read.
 */
function formulaReads(formula: string, scope: TableDef | ScopeInput, table: string): string[] | null {
  try {
    return compileFormula(formula, scope).uses;
  } catch {
    try {
      return formulaReferences(tokenizeFormula(formula), scope)
        .filter((r) => r.table === table)
        .map((r) => r.field);
    } catch {
      return null;
    }
  }
}

/**
 * What the news has told one account signed in as a user, numbered on its own as the host numbers it: the
 * notice number less the notices withheld from it (core/engine/state/caller_news.hpp).
 */
export interface CallerNews {
  judgedThrough: number;
  mark: number;
  /** The lowest mark it may resume from: a notice it may have heard after a lower one is no longer kept. */
  floor: number;
  /** The notices it may hear, still kept: each notice number with the mark after it. */
  heard: [number, number][];
}

export abstract class EngineCore {
  readonly state: EngineState = emptyState();
  /** By account, what the news told each person signed in as a user. */
  readonly callerNews = new Map<number, CallerNews>();

  readonly #listeners: ((high: number) => void)[] = [];
  readonly #records = new WeakMap<StoredRow, { values: Record<string, Value>; record: Record<string, Value> }>();

  constructor(readonly options: BrowserEngineOptions = {}) {}

  /** Calls `told` with the latest notice number after each publish, as the shell's news push does. */
  listen(told: (high: number) => void): void {
    this.#listeners.push(told);
  }

  get asUser(): boolean {
    return this.options.as === 'user';
  }

  publish(notice: Notice, written?: string[]): void {
    this.state.told += 1;
    this.state.news.push({ seq: this.state.told, notice, ...(written ? { written } : {}) });
    if (this.state.news.length > NEWS_KEPT) this.state.news.splice(0, this.state.news.length - NEWS_KEPT);
    const high = this.state.told;
    // After the command's own answer, never inside it: the page asks catch_up in its turn.
    for (const told of this.#listeners) setTimeout(() => told(high), 0);
  }

  /** A table by ident; an unknown one is refused as the host refuses it. */
  table(ident: string): TableState {
    const t = this.state.tables.get(ident);
    if (!t) refuse(noSuchTable(ident));
    return t;
  }

  field(table: TableState, ident: string): FieldDef {
    const f = table.def.fields.find((x) => x.ident === ident);
    if (!f) refuse(noSuchField(ident, table.def.display_name));
    return f;
  }

  /** The grant of the role User on a table: what a signed-in user may do there. */
  userGrant(table: string) {
    return this.state.grants.get(grantKey('User', table)) ?? null;
  }

  /** The acting person's rights on a table. */
  rights(table: string): TablePermissions {
    if (!this.asUser) return allRights;
    return this.userGrant(table)?.permissions ?? { read: false, create: false, update: false, delete: false };
  }

  /**
   * Fields the acting person may not see: those the role hides, a message table's address parts
   * where the addresses its mail was matched by are out of sight, and, as the host hides them, each
   * field worked out from one of them (directly or through another), whose values would tell them.
   * `depth` counts the related tables' sights that led here.
   */
  hiddenFields(table: string, depth = 0): Set<string> {
    if (!this.asUser) return new Set();
    const access = this.userGrant(table)?.field_access ?? {};
    const hidden = new Set(Object.keys(access).filter((k) => access[k] === 'hidden'));
    for (const part of this.#unseenAddressParts(table, depth)) hidden.add(part);
    const t = this.state.tables.get(table);
    if (hidden.size === 0 || !t) return hidden;
    const worked = t.def.fields.flatMap((f) =>
      f.formula === null ? [] : [{ ident: f.ident, reads: formulaReads(f.formula, f.summarises ? this.scopeOf(t) : t.def, table) }],
    );
    for (let added = true; added;) {
      added = false;
      for (const w of worked) {
        if (hidden.has(w.ident) || !(w.reads === null || w.reads.some((r) => hidden.has(r)))) continue;
        hidden.add(w.ident);
        added = true;
      }
    }
    return hidden;
  }

  /**
   * A message table's From, To, Cc and Message-ID fields when a place its set-up takes addresses
   * from is out of sight: a customers' field the role hides, or a related table it cannot read,
   * reads only some records of, or whose address field it hides. Hiding the addresses would tell
   * nothing if each message filed by them still showed them.
   */
  #unseenAddressParts(table: string, depth: number): string[] {
    const m = this.state.messageTables.get(table);
    // As on the host: a message table the role cannot read shows nothing to hide, nor one whose
    // customers are messages themselves (it shows no message).
    if (!m || !this.state.tables.has(m.customers) || !this.userGrant(table)?.permissions.read) return [];
    const nested = this.state.messageTables.get(m.customers);
    if (nested && this.state.tables.has(nested.customers)) return [];
    const unseen = m.addresses.some((a) => {
      if (a.source === 'field') return this.hiddenFields(m.customers, depth).has(a.field);
      const r = this.state.relationships.get(a.relationship);
      const far = r?.from.table === m.customers ? r.to.table : r?.to.table === m.customers ? r.from.table : undefined;
      const t = far === undefined ? undefined : this.state.tables.get(far);
      if (far === undefined || t === undefined) return false;
      if (depth >= 3 || !this.rights(far).read) return true;
      return this.hiddenFields(far, depth + 1).has(a.field) || this.recordTest(t) !== null;
    });
    return unseen ? [m.fields.from, m.fields.to, m.fields.cc, m.fields.message_id].filter((f) => f !== '') : [];
  }

  readOnlyFields(table: string): Set<string> {
    if (!this.asUser) return new Set();
    const access = this.userGrant(table)?.field_access ?? {};
    return new Set(Object.keys(access).filter((k) => access[k] === 'read_only'));
  }

  /** A table's definition as the acting person sees it. */
  visibleDef(t: TableState): TableDef {
    const rights = this.rights(t.def.ident);
    if (!this.asUser) return { ...t.def, fields: t.def.fields.map((f) => ({ ...f })), rights: { create: true, update: true, delete: true } };
    const hidden = this.hiddenFields(t.def.ident);
    const readOnly = this.readOnlyFields(t.def.ident);
    return {
      ...t.def,
      fields: t.def.fields.filter((f) => !hidden.has(f.ident)).map((f) => (readOnly.has(f.ident) ? { ...f, read_only: true } : { ...f })),
      rights: { create: rights.create, update: rights.update, delete: rights.delete, narrowed: this.narrows(t) },
    };
  }

  /** A formula's scope on a table: the table and the relationships from it that it may summarise across. */
  scopeOf(t: TableState): ScopeInput {
    const reachable = [...this.state.relationships.values()].flatMap((r) => {
      const sides = r.from.table === t.def.ident ? [[r.from, r.to] as const] : r.to.table === t.def.ident ? [[r.to, r.from] as const] : [];
      return sides.flatMap(([near, far]) => {
        const other = this.state.tables.get(far.table);
        return other ? [{ name: r.name, far: other.def, near: near.fields, far_fields: far.fields }] : [];
      });
    });
    return { table: t.def, reachable };
  }

  /** A row's values with its calculated fields worked out. */
  recordOf(t: TableState, row: StoredRow): Record<string, Value> {
    // A record of stored values only is kept while its row's values stand; worked-out values may
    // read other records, so they are worked out afresh.
    const plain = !t.def.fields.some((f) => f.calculated);
    const kept = plain ? this.#records.get(row) : undefined;
    if (kept && kept.values === row.values) return kept.record;
    const out: Record<string, Value> = { ...row.values, _id: { type: 'integer', value: row.id } };
    if (plain) {
      this.#records.set(row, { values: row.values, record: out });
      return out;
    }
    for (const f of t.def.fields) {
      if (!f.calculated || f.formula === null) continue;
      out[f.ident] = evaluateFormula(f.formula, this.scopeOf(t), out, (ident) => this.formulaRows(ident)) ?? NULL;
    }
    return out;
  }

  /** The stored records of a table, as a formula that summarises across a relationship reads them. */
  formulaRows(ident: string) {
    const t = this.state.tables.get(ident);
    return t ? t.rows.map((r) => ({ ...r.values, _id: { type: 'integer', value: r.id } as Value })) : null;
  }

  /**
   * The test of the table's records the acting person sees, or null when they see them all. The roles' filters
   * and the message tables they follow are read over this core, so the engine built on it gives the test.
   */
  abstract recordTest(t: TableState): ((row: StoredRow) => boolean) | null;

  /** Whether the acting person's role narrows the records of the table they see. */
  narrows(t: TableState): boolean {
    return this.recordTest(t) !== null;
  }

  /** The rows the acting person sees: a user's role narrows them. */
  visibleRows(t: TableState): StoredRow[] {
    const test = this.recordTest(t);
    return test ? t.rows.filter(test) : t.rows;
  }
}
