import { describe, expect, it } from 'vitest';
import type { SavedMacro, Step } from '../../wire/generated/commands';
import type { TableDef } from '../../wire/protocol';
import { tableDef, macro } from '../../testing/records';
import { buttonBlocked } from './buttonRules';
import { StepRunner } from './runner';

type Rights = { create: boolean; update: boolean; delete: boolean };
const all: Rights = { create: true, update: true, delete: true };
const orders = (rights: Rights = all): TableDef =>
  tableDef({
    ident: 't_orders',
    display_name: 'Orders',
    fields: [
      { ident: 'f_total', display_name: 'Total' },
      { ident: 'f_locked', display_name: 'Locked', read_only: true },
    ],
    rights,
  });

const setTotal: Step = { step: 'set_field', field: 'f_total', formula: '1' };
const setVariable: Step = { step: 'set_field', field: '_var_1', formula: '1' };
const newRecord: Step = { step: 'go_to_record', which: 'new' };
const nextRecord: Step = { step: 'go_to_record', which: 'next' };
const related: Step = { step: 'show_related', relationship: 'Lines', form: null };

describe('when a form button stays disabled', () => {
  it.each([
    // The form cannot be edited (another mode, a save or loop under way, or maintenance).
    { case: 'a field set while the form cannot be edited', steps: [setTotal], editable: false, blocked: true },
    { case: 'a variable set while the form cannot be edited', steps: [setVariable], editable: false, blocked: false },
    { case: 'a new record while the form cannot be edited', steps: [newRecord], editable: false, blocked: true },
    { case: 'moving to the next record while it cannot be edited', steps: [nextRecord], editable: false, blocked: false },
    { case: 'only showing related records while it cannot be edited', steps: [related], editable: false, blocked: false },
    { case: 'each of the other changing steps while it cannot be edited', steps: [{ step: 'save_record' }], editable: false, blocked: true },
    // The role's read-only fields.
    { case: 'setting a field the role holds read-only', steps: [{ step: 'set_field', field: 'f_locked', formula: '1' }], blocked: true },
    { case: 'filling a field the role holds read-only', steps: [{ step: 'fill_field', field: 'f_locked', formula: '1' }], blocked: true },
    // The table's record rights.
    { case: 'setting a field without update', steps: [setTotal], rights: { ...all, update: false }, blocked: true },
    { case: 'setting a variable without update', steps: [setVariable], rights: { ...all, update: false }, blocked: false },
    { case: 'a loop over records without update', steps: [{ step: 'for_each_record', name: 'Tidy' }], rights: { ...all, update: false }, blocked: true },
    { case: 'deleting without delete', steps: [{ step: 'delete_record' }], rights: { ...all, delete: false }, blocked: true },
    { case: 'duplicating without create', steps: [{ step: 'duplicate_record' }], rights: { ...all, create: false }, blocked: true },
    { case: 'a new record without create', steps: [newRecord], rights: { ...all, create: false }, blocked: true },
    { case: 'saving with only delete', steps: [{ step: 'save_record' }], rights: { create: false, update: false, delete: true }, blocked: false },
    { case: 'saving with no right at all', steps: [{ step: 'save_record' }], rights: { create: false, update: false, delete: false }, blocked: true },
    { case: 'moving between records with no right at all', steps: [nextRecord], rights: { create: false, update: false, delete: false }, blocked: false },
  ] as { case: string; steps: Step[]; editable?: boolean; rights?: Rights; blocked: boolean }[])(
    '$case: $blocked',
    ({ steps, editable = true, rights, blocked }) => {
      expect(buttonBlocked(steps, editable, orders(rights))).toBe(blocked);
    },
  );

  it('disables nothing by rights or read-only fields when the table is not described', () => {
    expect(buttonBlocked([{ step: 'delete_record' }], true, null)).toBe(false);
    expect(buttonBlocked([{ step: 'delete_record' }], false, null)).toBe(true);
  });

  it('looks into the macros the button runs, three deep, for a step the role may not take', () => {
    const saved = (name: string, steps: Step[]): SavedMacro => ({ macro: macro({ name, steps }), created_at: '', updated_at: '' });
    const macros = [
      saved('One', [{ step: 'run_macro', name: 'Two' }]),
      saved('Two', [{ step: 'run_macro_if', when: 'true', then: 'Three', otherwise: null }]),
      saved('Three', [{ step: 'delete_record' }]),
    ];
    const expanded = new StepRunner({} as never, {} as never).expandMacros([{ step: 'run_macro', name: 'One' }], macros);
    expect(buttonBlocked(expanded, true, orders({ ...all, delete: false }))).toBe(true);
    expect(buttonBlocked(expanded, true, orders())).toBe(false);
  });
});
