// The in-browser engine's variables of a table: a name, a kind and a starting value, kept apart from
// the fields they may never share a name with.
import type { Variable } from '../../../wire/generated/commands';
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { makeVariableIdent } from '../schema/idents';
import { checkCurrency, tidyCurrency } from '../schema/currencyCheck';
import { invalid, refuse, said } from '../value/refusals';
import { checkStrictOrBlank } from '../value/strictValue';
import { needsName, sameIgnoringAsciiCase, sameName } from './designNames';
import { checkVariableUnused, sameVariableType, variableUsage } from './variableUse';
import { noSuchVariable, renameVariableInDesigns } from './variableDesigns';

export const variableHandlers = {
  list_variables: (e, a) => answer('variables', [...e.table(a.table).variables]),
  save_variable: (e, a) => {
    const t = e.table(a.table);
    const table = t.def.display_name;
    const name = needsName(a.name, 'A variable needs a name.', 'variable.needsName');
    const field = t.def.fields.find((f) => sameIgnoringAsciiCase(f.display_name, name)) ?? t.def.fields.find((f) => sameIgnoringAsciiCase(f.ident, name));
    if (field) {
      refuse(
        invalid(
          `'${table}' already has a field called '${field.display_name}'. A variable and a field can't share a name. Choose another name.`,
          said('variable.nameIsField', { name: field.display_name, table }),
        ),
      );
    }
    // A variable's text has no length of its own; long text and timestamps it cannot hold.
    const type = a.field_type.kind === 'text' ? { kind: 'text' as const, max_len: null } : tidyCurrency(a.field_type as Variable['field_type']);
    if (type.kind === 'memo' || type.kind === 'timestamp') {
      refuse(invalid("A variable can't hold that. Choose Text, Whole number, Exact amount, Currency, Number, Yes or no, Date or Time.", said('variable.type')));
    }
    if (type.kind === 'decimal' && type.currency) checkCurrency(type.currency, name);
    // A blank text is no starting value; any other has to be of the variable's own kind.
    const starts = a.starts && a.starts.type !== 'null' && checkStrictOrBlank(a.starts, type, name) ? a.starts : null;
    const stored = a.ident == null ? undefined : t.variables.find((v) => v.ident === a.ident);
    if (a.ident != null && !stored) {
      refuse(noSuchVariable(a.ident.replace(/^(_var_)+/, ''), table));
    }
    const other = t.variables.find((v) => v !== stored && sameName(v.name, name));
    if (other)
      refuse(invalid(`'${table}' already has a variable called '${other.name}'. Choose another name.`, said('variable.taken', { name: other.name, table })));
    if (stored && !sameVariableType(stored.field_type, type)) checkVariableUnused(variableUsage(t, stored.ident), stored.name, true);
    const ident = stored?.ident ?? makeVariableIdent(name, (c) => t.variables.some((v) => v.ident === c));
    const variable: Variable = { ident, name, field_type: type, ...(starts ? { starts } : {}) };
    if (stored && stored.name !== variable.name) renameVariableInDesigns(t, stored, variable);
    t.variables = stored ? t.variables.map((v) => (v === stored ? variable : v)) : [...t.variables, variable];
    return answer('variable', variable);
  },
  delete_variable: (e, a) => {
    const t = e.table(a.table);
    const variable = t.variables.find((v) => v.ident === a.ident);
    if (!variable) return done();
    checkVariableUnused(variableUsage(t, a.ident), variable.name, false);
    t.variables = t.variables.filter((v) => v !== variable);
    // The boxes that showed it go with it.
    for (const f of t.forms.values()) f.design.items = f.design.items.filter((i) => !(i.item === 'text' && i.variable?.ident === a.ident));
    return done();
  },
  variable_usage: (e, a) => answer('variable_usage', variableUsage(e.table(a.table), a.ident)),
} satisfies Partial<Handlers>;
