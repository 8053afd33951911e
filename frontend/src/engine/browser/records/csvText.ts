// CSV text as the host writes it: a byte-order mark, a header of display names, CR LF line ends, and
// a cell that a spreadsheet would take for a formula written with a leading apostrophe.
import type { FieldDef, Value } from '../../../wire/generated/commands';
import { NULL, valueText } from '../value/cellValues';

/** Whether a spreadsheet would run this cell's text as a formula. */
export function readsAsFormula(text: string): boolean {
  if (text === '') return false;
  const first = text[0];
  if (first === '=' || first === '@' || first === '\t' || first === '\r') return true;
  if (first !== '+' && first !== '-') return false;
  const rest = text.slice(1);
  return rest === '' || !/^[0-9.]*$/.test(rest);
}

export function csvField(text: string, guard: boolean): string {
  const body = (guard ? "'" : '') + text;
  return /[,"\r\n]/.test(text) ? `"${body.replace(/"/g, '""')}"` : body;
}

export function csvText(fields: FieldDef[], records: Record<string, Value>[], columns: string[] | null): string {
  const chosen = columns ? columns.map((c) => fields.find((f) => f.ident === c)).filter((f) => f !== undefined) : fields;
  const lines = [chosen.map((f) => csvField(f.display_name, readsAsFormula(f.display_name))).join(',')];
  for (const record of records) {
    lines.push(
      chosen
        .map((f) => {
          const v = record[f.ident] ?? NULL;
          const text = valueText(v);
          return csvField(text, v.type === 'text' && readsAsFormula(text));
        })
        .join(','),
    );
  }
  return '\uFEFF' + lines.map((l) => l + '\r\n').join('');
}
