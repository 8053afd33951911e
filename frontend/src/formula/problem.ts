// The one kind of error the formula checker throws: an English message, a position and maybe a key.
import type { Said } from '../wire/protocol';

export class FormulaProblem extends Error {
  override readonly name = 'FormulaProblem';
  /** Position in the formula text, in UTF-16 code units. */
  readonly at: number;
  readonly said: Said | null;

  constructor(message: string, at: number, said: Said | null = null) {
    super(message);
    this.at = at;
    this.said = said;
  }
}

export function isFormulaProblem(e: unknown): e is FormulaProblem {
  return e instanceof FormulaProblem;
}

export function noSuchFieldProblem(field: string, table: string, at: number): FormulaProblem {
  return new FormulaProblem(`there is no field called '${field}' in '${table}'`, at, {
    key: 'formula.noSuchField',
    params: { field, table },
  });
}
