// Saved forms and macros may not name a field of their own table that the acting person's role hides: a
// field item, or a step that sorts by, sets, fills or goes to it, or whose formula or condition reads it.
// Only what differs from the stored design of that name is looked at, so a design someone else made can be
// saved again, and the refusal speaks as if the field did not exist, as the host's does.
import type { Form, Step } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { noSuchField, refuse } from '../value/refusals';
import { stepUsesField } from './stepUses';

/** A step's members in one order, so a stored step matches the one sent whatever order its keys came in. */
const stepKey = (step: Step): string => JSON.stringify(Object.entries(step).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));

function checkSteps(e: EngineCore, table: string, hidden: Set<string>, steps: Step[], stored: Step[]): void {
  const kept = new Set(stored.map(stepKey));
  const def = e.table(table).def;
  for (const step of steps) {
    if (kept.has(stepKey(step))) continue;
    // A formula or condition that reads the field would work its hidden value out for the saver.
    for (const field of hidden) if (stepUsesField(step, def, field)) refuse(noSuchField(field, def.display_name));
  }
}

export function checkFormOwnFields(e: EngineCore, table: string, form: Form, stored: Form | undefined): void {
  if (!e.asUser) return;
  const hidden = e.hiddenFields(table);
  if (hidden.size === 0) return;
  const storedSteps = (stored?.items ?? []).flatMap((i) => (i.item === 'button' ? i.steps : []));
  for (const item of form.items) {
    if (item.item === 'field') {
      if (item.via != null || !hidden.has(item.field)) continue;
      if (stored?.items.some((s) => s.item === 'field' && s.via == null && s.field === item.field)) continue;
      refuse(noSuchField(item.field, e.table(table).def.display_name));
    }
    if (item.item === 'button') checkSteps(e, table, hidden, item.steps, storedSteps);
  }
}

export function checkStepsOwnFields(e: EngineCore, table: string, steps: Step[], stored: Step[]): void {
  if (!e.asUser) return;
  const hidden = e.hiddenFields(table);
  if (hidden.size > 0) checkSteps(e, table, hidden, steps, stored);
}
