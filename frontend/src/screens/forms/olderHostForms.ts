// What a sharing host too old for a form drops from it, or cannot keep, as the notes to show.
import { hostDroppedFieldSettings, hostDroppedFieldStyles, hostDroppedPanelSettings, hostDroppedWebPageSteps } from '../../engine/olderComputers';
import type { Form, Step } from '../../wire/generated/commands';

/** What an older host dropped from a saved form, as the notes to show. */
export function formDropNotes(sent: Form, stored: Form): string[] {
  const notes: string[] = [];
  if (hostDroppedFieldStyles(sent, stored)) notes.push('forms.olderHostStyles');
  if (hostDroppedFieldSettings(sent, stored)) notes.push('forms.olderHostFields');
  if (hostDroppedPanelSettings(sent, stored)) notes.push('panel.design.olderHost');
  if (hostDroppedWebPageSteps(sent, stored)) notes.push('webPage.olderHostStep');
  return notes;
}

/** What a form holds that a sharing host too old for it cannot keep, as the notes to show. */
export function olderHostNeedsOf(form: Form): string[] {
  const steps: Step[] = [];
  const walk = (list: readonly Step[]) => {
    for (const step of list) {
      steps.push(step);
      if (step.step === 'only_if' && step.variable_step) walk([step.variable_step]);
    }
  };
  for (const item of form.items) if (item.item === 'button') walk(item.steps);
  const needs: string[] = [];
  if (steps.some((s) => s.step === 'show_form' && s.grid !== null)) needs.push('ownGrids.olderHostButton');
  if (form.items.some((i) => i.item === 'field' && i.via !== null && i.several === true)) needs.push('forms.related.olderHostSeveral');
  if (steps.some((s) => s.step === 'open_table' && s.app !== null)) needs.push('browse172.appOlderHostButton');
  return needs;
}
