// The type editor of one field: the working choice, the engine's preview of what it would do, and
// the change itself once the preview allows it.
import { engineClient, type EngineClient } from '../../engine/client';
import { HostError } from '../../engine/errors';
import { errorSaid } from '../../engine/errors';
import { messageOf } from '../../engine/said';
import type { FieldDef, TableDef } from '../../wire/protocol';
import type { TypeChange } from '../../engine/schemaAnswers';
import { fromFieldType, normaliseShown, sameLook, sameType, toFieldType, type WorkingType } from './fieldTypes';
import type { Translate } from '../../i18n';
import { FormulaWatch, engineWait } from './formulaWatch.svelte';
import { replacesTypedValues, type ChangeMode } from './typePreview';

const pause = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export class TypeEditor {
  type = $state<WorkingType>(fromFieldType({ kind: 'text', max_len: null }));
  calculated = $state(false);
  formula = $state('');
  answer = $state<TypeChange | null>(null);
  /** What went wrong, worded only when shown so that the words follow the language. */
  failed = $state<unknown>(null);

  get failure(): string | null {
    return this.failed === null ? null : messageOf(this.failed, this.t);
  }
  olderHost = $state(false);
  checking = $state(false);
  busy = $state(false);
  readonly watch: FormulaWatch;
  #asked = 0;

  constructor(
    private readonly client: EngineClient,
    private readonly t: Translate,
    public table: TableDef,
    public field: FieldDef,
    startFormula: string | null = null,
  ) {
    this.watch = new FormulaWatch((table, formula) => client.checkFormula(table, formula), t);
    this.type = fromFieldType(field.field_type, field.shown);
    const workedOut = Boolean(field.calculated || field.summarises);
    this.calculated = workedOut || startFormula !== null;
    this.formula = startFormula ?? (typeof field.formula === 'string' ? field.formula : '');
  }

  get mode(): ChangeMode {
    const workedOut = Boolean(this.field.calculated || this.field.summarises);
    if (this.calculated) {
      const formula = this.formula.trim();
      if (!workedOut || formula !== String(this.field.formula ?? '').trim()) return 'calculate';
    } else if (workedOut) return 'uncalculate';
    else if (!sameType(toFieldType(this.type), this.field.field_type)) return 'retype';
    return sameLook(normaliseShown(this.type.shown, toFieldType(this.type)), this.field.shown) ? 'none' : 'look';
  }

  /** Going ahead needs a settled, unblocked answer (or a change of look alone) and no failure. */
  get canApply(): boolean {
    if (this.busy || this.checking || this.olderHost || this.failure) return false;
    const mode = this.mode;
    if (mode === 'none') return false;
    if (mode === 'look') return true;
    if (mode === 'calculate' && this.watch.state.state !== 'works') return false;
    return this.answer !== null && !this.answer.blocked;
  }

  get needsConfirmation(): boolean {
    return replacesTypedValues(this.mode, this.field, this.answer);
  }

  /** Starts a new check of the current choice; the answer of any older one is ignored. */
  async check(): Promise<void> {
    const asked = ++this.#asked;
    const mode = this.mode;
    this.answer = null;
    this.failed = null;
    this.olderHost = false;
    if (mode === 'none' || mode === 'look') {
      this.checking = false;
      if (!this.calculated) this.watch.clear();
      return;
    }
    const table = this.table.ident;
    const field = this.field.ident;
    const type = toFieldType(this.type);
    this.checking = true;
    try {
      let answer: TypeChange;
      if (mode === 'calculate') {
        const formula = this.formula;
        if (formula.trim() === '') {
          this.watch.clear();
          return;
        }
        this.watch.type(formula, this.table);
        if (formula.trim() !== String(this.field.formula ?? '').trim()) await pause(engineWait);
        if (asked !== this.#asked) return;
        const works = await this.watch.final();
        if (asked !== this.#asked || !works) return;
        answer = await this.client.checkCalculated(table, field, type, formula);
        if (asked !== this.#asked) return;
        // A sharing computer too old to make fields worked out answers without the formula.
        if (answer.formula === undefined || answer.formula === null) {
          this.olderHost = true;
          return;
        }
      } else {
        this.watch.clear();
        answer = await this.client.checkFieldType(table, field, type, mode === 'uncalculate' ? { keep_values: true } : {});
        if (asked !== this.#asked) return;
      }
      this.answer = answer;
    } catch (e) {
      if (asked !== this.#asked) return;
      if (mode === 'uncalculate' && e instanceof HostError && errorSaid(e.cause)?.key === 'change.formula') this.olderHost = true;
      else this.failed = e;
    } finally {
      if (asked === this.#asked) this.checking = false;
    }
  }

  /** Makes the change and answers the table as the engine then describes it; null on a refusal. */
  async apply(): Promise<TableDef | null> {
    if (!this.canApply) return null;
    const mode = this.mode;
    const table = this.table.ident;
    const field = this.field.ident;
    const type = toFieldType(this.type);
    const shown = normaliseShown(this.type.shown, type);
    this.busy = true;
    this.failed = null;
    try {
      if (mode === 'look') return await this.client.setFieldShown(table, field, shown, type);
      if (mode === 'calculate') await this.client.calculate(table, field, type, this.formula);
      else await this.client.changeFieldType(table, field, type, mode === 'uncalculate' ? { keep_values: true } : {});
      let after = await this.client.table(table);
      const now = after.fields.find((f) => f.ident === field);
      if (now && !sameLook(normaliseShown(shown, now.field_type), now.shown)) after = await this.client.setFieldShown(table, field, shown, now.field_type);
      return after;
    } catch (e) {
      this.failed = e;
      return null;
    } finally {
      this.busy = false;
    }
  }
}

/** The type editor of a field, sending through the page's engine client. */
export function fieldTypeEditor(t: Translate, table: TableDef, field: FieldDef, startFormula: string | null = null): TypeEditor {
  return new TypeEditor(engineClient(), t, table, field, startFormula);
}
