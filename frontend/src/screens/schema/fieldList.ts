// The list dialog's working list of one field (its first list rule) and the field's rules after a save.
import type { FieldDef } from '../../wire/protocol';
import { newRule, readWorking, toWorking } from './ruleEditing';
import type { WorkingList } from './listSource';
import type { Rule } from './ruleWords';

export interface OpenedList {
  /** The place of the field's first list rule, or null when the list is new. */
  at: number | null;
  list: WorkingList;
}

const rulesOf = (field: FieldDef): Rule[] => (Array.isArray(field.rules) ? (field.rules as Rule[]) : []);

/** The field's first list rule as lines to edit, or a new one. */
export function openedList(field: FieldDef): OpenedList {
  const rules = rulesOf(field);
  const at = rules.findIndex((r) => r?.rule === 'one_of');
  if (at < 0) return { at: null, list: newRule('one_of') as WorkingList };
  return { at, list: toWorking([rules[at]!])[0] as WorkingList };
}

/** True when the list holds nothing: no source and every line blank. */
export function listIsEmpty(list: WorkingList): boolean {
  return !list.from && list.lines.split('\n').every((line) => line.trim() === '');
}

/**
 * The field's rules with the edited list: the other rules keep their places, the list stays in its
 * place or comes last when new, and an empty list takes the rule off the field.
 */
export function rulesWithList(field: FieldDef, opened: OpenedList, list: WorkingList): Rule[] {
  const rules = [...rulesOf(field)];
  const edited = listIsEmpty(list) ? null : readWorking([list], field.field_type)[0]!;
  if (opened.at === null) return edited ? [...rules, edited] : rules;
  if (edited) rules[opened.at] = edited;
  else rules.splice(opened.at, 1);
  return rules;
}

/** The list rule that would be saved, or null when the list is empty and the rule goes. */
export function savedList(field: FieldDef, list: WorkingList): Rule | null {
  return listIsEmpty(list) ? null : readWorking([list], field.field_type)[0]!;
}
