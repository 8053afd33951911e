// The set-up dialog's state: what it proposes from the customers table's fields and names when it opens, what
// the person chose, and the one set-up it sends. A new dialog is made for each opening.
import type { Adoptable, MessageSetup, MessageTable } from '../../wire/generated/commands';
import type { TableDef } from '../../wire/protocol';
import { errorSaid, toHostError } from '../../engine/errors';
import { schema } from '../../app/schema.svelte';
import { relationships } from '../../app/relationships.svelte';
import { navigation } from '../../app/window/navigation.svelte';
import { t } from '../../i18n';
import { formsList } from '../../app/designs/formsList.svelte';
import { messages, type SetupFrom } from './messages.svelte';
import {
  addressCandidates,
  addressJoins,
  candidateKey,
  fieldNames,
  joinKey,
  keyLabelOf,
  messageParts,
  proposedJoinName,
  proposedKey,
  proposedLabel,
  proposedTableName,
  type AddressCandidate,
  type JoinedTable,
  type MessagePart,
} from './setupDraft';

export class SetupDialog {
  customers = $state.raw<TableDef | null>(null);
  /** An existing set-up's message table, when it can be described. */
  messageDef = $state.raw<TableDef | null>(null);
  joined = $state.raw<JoinedTable[]>([]);
  /** The current set-up, as the store had it when the dialog opened. */
  existing = $state.raw<MessageTable | null>(null);
  adoptables = $state.raw<Adoptable[]>([]);
  forms = $state.raw<string[]>([]);
  /** The ident of the adoptable table chosen, or "" for a new table. */
  adopt = $state('');
  selected = $state.raw<ReadonlySet<string>>(new Set());
  othersShown = $state(false);
  /** The key field's ident, or "_id" for the record number. */
  key = $state('_id');
  hintField = $state('_id');
  /** The field that names records in lists, or "" for the key. */
  label = $state('');
  name = $state('');
  form = $state('');
  keepOriginals = $state(true);
  ready = $state(false);
  saving = $state(false);
  problem = $state.raw<unknown>(null);

  constructor(
    readonly table: string,
    readonly from: SetupFrom = 'schema',
  ) {}

  get candidates(): AddressCandidate[] {
    return this.customers ? addressCandidates(this.customers, this.joined) : [];
  }

  get suggested(): AddressCandidate[] {
    return this.candidates.filter((c) => c.suggested);
  }

  get others(): AddressCandidate[] {
    return this.candidates.filter((c) => !c.suggested);
  }

  get adopting(): Adoptable | null {
    return this.adoptables.find((a) => a.table === this.adopt) ?? null;
  }

  /** Whether the key and name are the person's to choose: a new set-up that makes its own table. */
  get makesTable(): boolean {
    return !this.existing && !this.adopting;
  }

  get keyLabel(): string {
    return this.customers ? keyLabelOf(t, this.customers, this.key) : '';
  }

  /** The field a hint proposes, or null when it proposes the record number. */
  get hint(): string | null {
    if (this.hintField === '_id') return null;
    return this.customers?.fields.find((f) => f.ident === this.hintField)?.display_name ?? this.hintField;
  }

  get mayGo(): boolean {
    return this.ready && !this.saving && this.selected.size > 0 && (this.existing !== null || this.adopting !== null || this.name.trim() !== '');
  }

  /** The problem is about the key (its said key begins with "messages.key"), so it is shown at the key. */
  get keyProblem(): boolean {
    if (!this.problem) return false;
    return errorSaid(toHostError(this.problem).cause)?.key.startsWith('messages.key') ?? false;
  }

  async open(): Promise<void> {
    try {
      // The table list decides the proposed name, which no table may have already.
      await Promise.all([relationships.load(), schema.loaded ? null : schema.load()]);
      const customers = await schema.describe(this.table, true);
      const existing = messages.ofCustomers(this.table);
      const adoptables = existing ? [] : messages.adoptableFor(this.table);
      const leftOut = new Set([...messages.tables.map((m) => m.table), ...adoptables.map((a) => a.table)]);
      const touching = relationships.forTable(this.table);
      const described = await Promise.all(
        addressJoins(touching, this.table, leftOut).map(({ join, table }) =>
          schema.describe(table).then(
            (def): JoinedTable => ({ join, def }),
            () => null,
          ),
        ),
      );
      await formsList.load(this.table);
      this.customers = customers;
      this.joined = described.filter((j): j is JoinedTable => j !== null);
      this.existing = existing;
      this.adoptables = adoptables;
      this.forms = formsList.forTable(this.table).map((s) => s.form.name);
      const proposed = proposedKey(customers, touching, this.joined);
      if (existing) {
        this.selected = new Set(existing.addresses.map(candidateKey));
        this.label = existing.label ?? '';
        this.keepOriginals = existing.keeps_originals;
        this.othersShown = this.others.some((c) => this.selected.has(c.key));
        this.key = joinKey(relationships.all, existing.relationship, this.table) ?? proposed;
        this.hintField = this.key;
        this.messageDef = await schema.describe(existing.table, true).catch(() => null);
      } else {
        this.selected = new Set(this.suggested.map((c) => c.key));
        this.othersShown = this.suggested.length === 0;
        this.key = proposed;
        this.hintField = proposed;
        this.label = proposedLabel(customers, proposed);
        this.name = proposedTableName(t, customers.display_name, schema.tables);
        this.form = this.proposedForm();
        this.adopt = adoptables[0]?.table ?? '';
      }
    } catch (failure) {
      this.problem = failure;
    }
    this.ready = true;
  }

  /** The form shown on the table screen when it shows this table, else the table's first form, else none. */
  private proposedForm(): string {
    if (this.from === 'designer') return '';
    const view = navigation.view;
    if (view.screen === 'table' && view.table === this.table && view.form && this.forms.includes(view.form)) return view.form;
    return this.forms[0] ?? '';
  }

  toggle(key: string, on: boolean): void {
    const next = new Set(this.selected);
    if (on) next.add(key);
    else next.delete(key);
    this.selected = next;
  }

  /** The set-up the choices make. */
  setup(): MessageSetup | null {
    const customers = this.customers;
    if (!customers) return null;
    const existing = this.existing;
    const adopting = existing ? null : this.adopting;
    const current: Partial<Record<MessagePart, string>> = {};
    if (existing && this.messageDef) {
      for (const part of messageParts) {
        const name = this.messageDef.fields.find((f) => f.ident === existing.fields[part])?.display_name;
        if (name) current[part] = name;
      }
    }
    const setup: MessageSetup = {
      customers: this.table,
      key: adopting ? (joinKey(relationships.all, adopting.relationship, this.table) ?? this.key) : this.key,
      name: existing ? (this.messageDef?.display_name ?? schema.nameOf(existing.table)) : adopting ? schema.nameOf(adopting.table) : this.name.trim(),
      join_name: existing ? existing.relationship : adopting ? adopting.relationship : proposedJoinName(t, relationships.all),
      names: fieldNames(t, customers.display_name, this.keyLabel, current),
      addresses: this.candidates.filter((c) => this.selected.has(c.key)).map((c) => c.source),
      label: this.label === '' ? null : this.label,
      keeps_originals: this.keepOriginals,
      form: existing || adopting || this.from === 'designer' || this.form === '' ? null : this.form,
    };
    if (adopting) setup.adopt = { table: adopting.table, fields: { ...adopting.fields } };
    return setup;
  }

  /** Sends the set-up; once it is made the dialog closes with the form that got the panel. */
  async save(): Promise<void> {
    const setup = this.setup();
    if (!setup || !this.mayGo) return;
    this.saving = true;
    this.problem = null;
    try {
      await messages.setUp(setup);
      await schema.reintrospect();
      await formsList.load(this.table);
      messages.closeSetUp({ form: setup.form ?? null });
      if (this.from === 'browse' && setup.form) navigation.openTable(this.table, setup.form);
    } catch (failure) {
      this.problem = failure;
    } finally {
      this.saving = false;
    }
  }
}
