// When a form button can be pressed: what its steps, with every macro they run, need of the form and the role.
import type { Step } from '../../wire/generated/commands';
import type { TableDef } from '../../wire/protocol';

const changes = new Set(['fill_field', 'delete_record', 'save_record', 'duplicate_record', 'for_each_record']);

function changesRecords(step: Step): boolean {
  if (step.step === 'set_field') return !step.field.startsWith('_var_');
  if (step.step === 'go_to_record') return step.which === 'new';
  return changes.has(step.step);
}

/**
 * True when the button stays disabled: a step changes records while the form cannot be edited, sets a field
 * the role holds read-only, or needs a right on records the table's rights do not give.
 */
export function buttonBlocked(expanded: readonly Step[], editable: boolean, def: TableDef | null): boolean {
  if (!editable && expanded.some(changesRecords)) return true;
  const readOnly = new Set((def?.fields ?? []).filter((f) => f.read_only).map((f) => f.ident));
  if (expanded.some((s) => (s.step === 'set_field' || s.step === 'fill_field') && readOnly.has(s.field))) return true;
  const rights = def?.rights;
  if (!rights) return false;
  return expanded.some((s) => {
    if ((s.step === 'set_field' && !s.field.startsWith('_var_')) || s.step === 'fill_field' || s.step === 'for_each_record') return !rights.update;
    if (s.step === 'delete_record') return !rights.delete;
    if (s.step === 'duplicate_record' || (s.step === 'go_to_record' && s.which === 'new')) return !rights.create;
    if (s.step === 'save_record') return !(rights.update || rights.create || rights.delete);
    return false;
  });
}
