// Saved designs as older hosts stored them: variable placeholders in finds, wrapped variable steps.

type Rec = Record<string, unknown>;

const placeholderText = '(this find uses a variable: needs Velkora 1.7.4)';

function isRec(v: unknown): v is Rec {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function requestsOf(find: Rec): Rec[] {
  return Array.isArray(find.requests) ? find.requests.filter(isRec) : [];
}

function criteriaOf(request: Rec): Rec[] {
  return Array.isArray(request.criteria) ? request.criteria.filter(isRec) : [];
}

export function usesVariables(find: Rec): boolean {
  return requestsOf(find).some((r) => criteriaOf(r).some((c) => c.variable !== undefined && c.variable !== null));
}

function isPlaceholder(c: Rec): boolean {
  const value = c.value;
  return (
    (c.variable === undefined || c.variable === null) &&
    (c.via === undefined || c.via === null) &&
    c.test === 'is' &&
    isRec(value) &&
    value.type === 'text' &&
    value.value === placeholderText
  );
}

/**
 * A saved find read back into the working form: the placeholder notes removed and each real test
 * restored. Requests the removal emptied go unless some normal request was not emptied, as the
 * engine reads them, so saving a find and listing it again never widens or narrows it.
 */
export function dropVariablePlaceholders<T extends Rec>(find: T): T {
  if (!usesVariables(find)) return find;
  const requests = requestsOf(find).map((r) => {
    const before = criteriaOf(r);
    const criteria = before
      .filter((c) => !isPlaceholder(c))
      .map((c) => {
        if (!isRec(c.variable_test)) return c;
        const { variable_test, ...own } = c;
        return { ...own, ...variable_test };
      });
    const emptied = before.length > 0 && criteria.length === 0;
    return { request: { ...r, criteria } as Rec & { criteria: Rec[] }, emptied };
  });
  const normalKept = requests.some((r) => r.request.omit !== true && !r.emptied);
  const kept = normalKept ? requests : requests.filter((r) => !r.emptied);
  return { ...find, requests: kept.map((r) => r.request) };
}

export function unwrapVariableStep(step: unknown): unknown {
  let s = step;
  while (isRec(s) && s.step === 'only_if' && s.variable_step !== undefined && s.variable_step !== null) s = s.variable_step;
  return s;
}

export function unwrapVariableSteps(steps: unknown): unknown {
  return Array.isArray(steps) ? steps.map(unwrapVariableStep) : steps;
}

/** A form whose buttons' steps are unwrapped; unchanged when no button holds a wrapped step. */
export function unwrapFormVariableSteps<T extends Rec>(form: T): T {
  const items = isRec(form) && Array.isArray(form.items) ? form.items : null;
  if (!items) return form;
  let changed = false;
  const next = items.map((item: unknown) => {
    if (!isRec(item) || item.item !== 'button' || !Array.isArray(item.steps)) return item;
    const steps = item.steps.map(unwrapVariableStep);
    if (steps.some((s, i) => s !== (item.steps as unknown[])[i])) {
      changed = true;
      return { ...item, steps };
    }
    return item;
  });
  return changed ? { ...form, items: next } : form;
}

export function unwrapMacro<T extends Rec>(macro: T): T {
  return isRec(macro) && Array.isArray(macro.steps) ? { ...macro, steps: unwrapVariableSteps(macro.steps) } : macro;
}

/**
 * Unwraps the design under `key` of every saved design of a list answer. An entry that is not a record is
 * left for the list's reader to pass over, so one damaged entry never hides the others.
 */
export function unwrapEach<S, K extends keyof S>(list: S[], key: K, unwrap: (design: S[K]) => S[K]): S[] {
  return list.map((saved) => (isRec(saved) ? { ...saved, [key]: unwrap(saved[key]) } : saved));
}
