// Check-as-you-type of a formula written in a design: the page's own checker answers at each key,
// and the engine, which knows the table's joins and the whole language, has the last word.
import type { TableDef } from '../../wire/protocol';
import type { FormulaMeaning } from '../../engine/schemaAnswers';
import { checkFormula, type FormulaMessage } from '../../formula';
import { hasEnglish } from '../../i18n';
import { messageOf } from '../../engine/said';
import type { Translate } from '../../i18n';

export type FormulaState =
  | { state: 'empty' }
  /** The page found no fault; the engine has not answered yet. */
  | { state: 'checking'; describes: string }
  | { state: 'works'; describes: string; summarises: boolean }
  | { state: 'problem'; text: string };

export type AskEngine = (table: string, formula: string) => Promise<FormulaMeaning>;

/** How long typing has to pause before the engine is asked. */
export const engineWait = 350;

/** The page checker's problem in the page's language: the engine key's text when there is one. */
export function pageProblemText(t: Translate, problem: FormulaMessage): string {
  return problem.key && hasEnglish(problem.key) ? t(problem.key, problem.params) : problem.message;
}

export function formulaNote(t: Translate, s: FormulaState): string {
  if (s.state === 'works' || s.state === 'checking') return t('designer.formula.works', { describes: s.describes });
  if (s.state === 'problem') return s.text;
  return '';
}

export class FormulaWatch {
  state = $state<FormulaState>({ state: 'empty' });
  #text = '';
  #table: TableDef | null = null;
  #asked = 0;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #pending: Promise<boolean> | null = null;

  constructor(
    private readonly ask: AskEngine,
    private readonly t: Translate,
    /** A highlight, rule or filter may read worked-out fields; a field's own formula may not. */
    private readonly readsWorkedOut = false,
  ) {}

  /** Takes the text as typed: the page checks it at once, the engine after a pause. */
  type(text: string, table: TableDef): void {
    this.#text = text;
    this.#table = table;
    this.#cancelWait();
    const asked = ++this.#asked;
    if (text.trim() === '') {
      this.state = { state: 'empty' };
      return;
    }
    const page = checkFormula(text, table, { readsWorkedOut: this.readsWorkedOut });
    // The page knows no joins, so its refusal is shown but the engine is still asked.
    this.state = page.ok ? { state: 'checking', describes: page.formula.describes } : { state: 'problem', text: pageProblemText(this.t, page.problem) };
    this.#timer = setTimeout(() => {
      this.#timer = null;
      this.#pending = this.#askEngine(asked);
    }, engineWait);
  }

  /** The engine's word on the current text, asked now when it has not answered yet; true when it works. */
  async final(): Promise<boolean> {
    if (this.#timer !== null) {
      this.#cancelWait();
      this.#pending = this.#askEngine(this.#asked);
    }
    if (this.#pending) await this.#pending;
    return this.state.state === 'works';
  }

  /** Forgets the text, ignoring any answer still on its way. */
  clear(): void {
    this.#cancelWait();
    this.#asked++;
    this.#text = '';
    this.#pending = null;
    this.state = { state: 'empty' };
  }

  #cancelWait(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }

  async #askEngine(asked: number): Promise<boolean> {
    const table = this.#table;
    const text = this.#text;
    if (!table || text.trim() === '') return false;
    let next: FormulaState;
    try {
      const meaning = await this.ask(table.ident, text);
      next = { state: 'works', describes: meaning.describes, summarises: meaning.summarises.length > 0 };
    } catch (failure) {
      next = { state: 'problem', text: messageOf(failure, this.t) };
    }
    // An answer for text that has changed since is of no use.
    if (asked !== this.#asked) return false;
    this.state = next;
    return next.state === 'works';
  }
}
