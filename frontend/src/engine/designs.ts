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

/** A saved find without the placeholder criteria an older host kept beside variable tests. */
export function dropVariablePlaceholders<T extends Rec>(find: T): T {
  if (!usesVariables(find)) return find;
  const requests = requestsOf(find).map((r) => {
    const criteria = criteriaOf(r)
      .filter((c) => !isPlaceholder(c))
      .map((c) => {
        if (!isRec(c.variable_test)) return c;
        const { variable_test, ...own } = c;
        return { ...own, ...variable_test };
      });
    return { ...r, criteria } as Rec & { criteria: Rec[] };
  });
  const kept = requests.filter((r) => r.criteria.length > 0);
  const anyNotOmit = kept.some((r) => r.omit !== true);
  return { ...find, requests: anyNotOmit ? kept : requests };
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
  const items = Array.isArray(form.items) ? form.items : null;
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
  return Array.isArray(macro.steps) ? { ...macro, steps: unwrapVariableSteps(macro.steps) } : macro;
}
