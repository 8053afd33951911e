// The in-browser engine's design commands: finds, forms, grids, variables, macros, styles and
// apps, each kept by name with its time stamps.
import type { Column as GridColumn, Grid, Step, TableDef, Variable } from '../../../wire/generated/commands';
import { answer, done, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { findOf, formOf, gridOf, macroOf, styleOf } from './designShapes';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import { FIXED_STAMP, type Stamped, type TableState } from '../ground/state';
import {
  asciiLower,
  asciiOrder,
  byName,
  checkNameFree,
  databaseDesignRules,
  dropNamed,
  keepNamed,
  keptName,
  needsName,
  sameIgnoringAsciiCase,
  sameName,
  tableDesignRules,
} from './designNames';
import { makeVariableIdent } from '../schema/idents';
import { buttonSteps, checkFormFieldSight, checkStepSight } from './designSight';
import { checkFindKept, findTestsHidden } from './hiddenDesignHold';
import { checkFormOwnFields, checkStepsOwnFields } from './ownFieldSight';
import { checkFormDefinition, checkReaches, checkWornStyles } from './formCheck';
import {
  buttonLists,
  chainFrom,
  checkFormChains,
  checkFormMacrosExist,
  checkFormOwnMacros,
  checkLeavingLast,
  checkLoops,
  checkMacroKey,
  refuseChain,
} from './macroChecks';
import { checkStepDesigns, checkStepsOnTable } from './stepChecks';
import { checkCurrency, tidyCurrency } from '../schema/currencyCheck';
import { checkStrictOrBlank } from '../value/strictValue';
import { checkStyleUnworn } from './styleWearers';
import { plainCopy } from '../value/plainCopy';
import { checkVariableUnused, innermostStep, sameVariableType, variableUsage } from './variableUse';
import { checkVariableBoxes, noSuchVariable, renameVariableInDesigns, storedFind, storedSteps } from './variableDesigns';
import { tableWithVariables } from '../../olderComputers';
import { renameApp, renameFind, renameForm, renameGrid, renameMacro, renameMacroInSteps, renameStyle } from './designRenames';

type Named = { name: string };

const macroMap = (t: TableState) => new Map([...t.macros].map(([n, m]) => [n, m.design.steps]));

// The host's grid keeps each field once, at widths it can draw.
const NARROWEST_COLUMN = 64;
const WIDEST_COLUMN = 640;

const shownIn = (def: TableDef, field: string) => def.fields.some((f) => f.ident === field);

/** The grid with only the columns of fields the definition has. */
const visibleColumns = (grid: Grid, def: TableDef): Grid => ({ ...grid, columns: grid.columns.filter((c) => shownIn(def, c.field)) });

/** The columns sent, with each column of the kept grid that `visible` lacks put back after the column it followed. */
function withHiddenColumns(sent: GridColumn[], kept: GridColumn[], visible: TableDef): GridColumn[] {
  const out = [...sent];
  let anchor: string | null = null;
  for (const c of kept) {
    if (shownIn(visible, c.field)) {
      anchor = c.field;
      continue;
    }
    if (out.some((x) => x.field === c.field)) continue;
    const after = anchor === null ? -1 : out.findIndex((x) => x.field === anchor);
    out.splice(after + 1, 0, c);
    anchor = c.field;
  }
  return out;
}

export const MOST_APP_TABLES = 200;
const SMALLEST_STYLE_PT = 6;
const LARGEST_STYLE_PT = 96;
const noSuchApp = (name: string) => invalid(`there is no app named '${name}'`, said('apps.noSuch', { name }));
const appsNow = (e: EngineCore) =>
  answer(
    'apps',
    e.state.apps.map((x) => ({ ...x, tables: [...x.tables] })),
  );
/** The app of that name as SQLite's NOCASE matches it: ASCII letters in either case. */
const appAt = (e: EngineCore, name: string) => e.state.apps.findIndex((x) => asciiLower(x.name) === asciiLower(name));

// Forms, grids and macros are listed in name order with only the ASCII letters' case set aside.
const byAsciiName = <T extends Named>(map: Map<string, Stamped<T>>) => [...map.values()].sort((a, b) => asciiOrder(a.design.name, b.design.name));

export const designHandlers = {
  list_finds: (e, a) => {
    const hidden = e.hiddenFields(a.table);
    const finds = [...e.table(a.table).finds.entries()].filter(([, s]) => !findTestsHidden(s.find, hidden));
    return answer('finds', byName(finds.map(([name, s]) => ({ name, find: findOf(s.find), created_at: s.created_at }))));
  },
  save_find: (e, a) => {
    checkFindKept(e, a.table, a.name, a.find);
    if (a.rename_from) checkFindKept(e, a.table, a.rename_from, null);
    const name = needsName(a.name, 'a find needs a name', 'design.findNeedsName');
    const t = e.table(a.table);
    const find = storedFind(a.find, t);
    const rules = tableDesignRules('find', t.def.display_name);
    const kept = keptName(t.finds.keys(), a.rename_from, rules);
    checkNameFree(t.finds.keys(), name, kept, rules);
    const earlier = kept === null ? undefined : t.finds.get(kept);
    if (kept !== null) t.finds.delete(kept);
    t.finds.set(name, { find, created_at: earlier?.created_at ?? FIXED_STAMP });
    if (kept !== null && kept !== name) renameFind(e, t.def.ident, kept, name);
    return done();
  },
  delete_find: (e, a) => {
    checkFindKept(e, a.table, a.name, null);
    dropNamed(e.table(a.table).finds, a.name);
    return done();
  },
  find_usage: (e, a) => {
    const t = e.table(a.table);
    const forms = [...t.forms.values()].filter((f) => JSON.stringify(f.design).includes(`"run_find","name":"${a.name}"`)).map((f) => f.design.name);
    const macros = [...t.macros.values()].filter((m) => m.design.steps.some((s) => s.step === 'run_find' && s.name === a.name)).map((m) => m.design.name);
    const reports = [...e.state.reports.values()]
      .filter((r) => r.design.table === t.def.ident && r.design.records.records === 'saved' && r.design.records.value === a.name)
      .map((r) => r.design.name);
    return answer('find_usage', { reports, forms, macros });
  },
  list_forms: (e, a) =>
    answer(
      'forms',
      byAsciiName(e.table(a.table).forms).map((s) => ({ form: s.design, created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_form: (e, a) => {
    const t = e.table(a.table);
    const withVars = tableWithVariables(t.def, t.variables);
    // Checked as sent, without the wrappers an older desk is given; they go back on once it passes.
    const sent = formOf(a.form);
    for (const item of sent.items) if (item.item === 'button') item.steps = item.steps.map(innermostStep);
    // What a person's role cannot see is refused before the form's own checks, as the host does.
    const storedForm = t.forms.get((a.rename_from ?? a.form.name).trim())?.design;
    checkFormFieldSight(e, t.def.ident, sent, storedForm);
    checkFormOwnFields(e, t.def.ident, sent, storedForm);
    checkStepSight(e, t.def.ident, buttonSteps(sent), storedForm ? buttonSteps(storedForm).flatMap((l) => l.steps) : []);
    let form = checkVariableBoxes(checkFormDefinition(sent, withVars), t);
    form.name = form.name.trim();
    checkWornStyles(e, form, t.def.ident, false);
    const rules = tableDesignRules('form', t.def.display_name);
    const from = a.rename_from?.trim() || null;
    form = checkReaches(e, form, t, from === null ? undefined : t.forms.get(from)?.design);
    for (const item of form.items) if (item.item === 'button') checkStepDesigns(e, withVars, item.label, item.steps, form.name);
    form.when_opened = form.when_opened?.trim() || null;
    form.when_new = form.when_new?.trim() || null;
    const macros = macroMap(t);
    checkFormMacrosExist(form, macros, t.def.display_name);
    checkFormChains(form, macros);
    checkFormOwnMacros(form, macros);
    checkLoops(buttonLists([form]), macros);
    checkLeavingLast(buttonLists([form]), macros);
    for (const item of form.items) if (item.item === 'button') item.steps = storedSteps(item.steps, t);
    const kept = keptName(t.forms.keys(), a.rename_from, rules);
    // The answer is the design as saved, before the rename reaches into it.
    const saved = plainCopy(keepNamed(t.forms, form.name, kept, form, rules).design);
    if (kept !== null && kept !== form.name) renameForm(e, t.def.ident, kept, form.name);
    return answer('form', saved);
  },
  delete_form: (e, a) => {
    dropNamed(e.table(a.table).forms, a.name);
    return done();
  },
  list_grids: (e, a) => {
    const t = e.table(a.table);
    const visible = e.visibleDef(t);
    return answer(
      'grids',
      byAsciiName(t.grids).map((s) => ({ grid: visibleColumns(s.design, visible), created_at: s.created_at, updated_at: s.updated_at })),
    );
  },
  save_grid: (e, a) => {
    const t = e.table(a.table);
    const visible = e.visibleDef(t);
    // A hidden field is refused in the words of a missing one; a missing one is left to the checks below.
    for (const c of a.grid.columns ?? []) {
      if (shownIn(visible, c.field)) continue;
      if (!shownIn(t.def, c.field)) break;
      refuse(noSuchField(c.field, t.def.display_name));
    }
    const rules = tableDesignRules('grid', t.def.display_name);
    // The grid to keep is looked for before the grid itself is checked, as the host does.
    const kept = keptName(t.grids.keys(), a.rename_from, rules);
    const given = gridOf(a.grid);
    // The columns of fields this person cannot see stay where they stood in the grid kept.
    if (kept !== null) given.columns = withHiddenColumns(given.columns, visibleColumns(t.grids.get(kept)!.design, t.def).columns, visible);
    const grid = { ...given, name: needsName(given.name, 'A grid needs a name.', 'grid.needsName') };
    grid.columns = grid.columns.filter((c, i) => grid.columns.findIndex((x) => x.field === c.field) === i);
    if (grid.columns.length === 0)
      refuse(invalid(`The grid '${grid.name}' shows no fields. Tick a field to show.`, said('grid.noColumns', { name: grid.name })));
    grid.columns = grid.columns.map((c) => {
      e.field(t, c.field);
      return c.width == null ? c : { ...c, width: Math.min(Math.max(c.width, NARROWEST_COLUMN), WIDEST_COLUMN) };
    });
    const saved = keepNamed(t.grids, grid.name, kept, grid, rules).design;
    if (kept !== null && kept !== grid.name) renameGrid(e, t.def.ident, kept, grid.name);
    return answer('grid', visibleColumns(saved, visible));
  },
  delete_grid: (e, a) => {
    const t = e.table(a.table);
    const found = [...t.grids.keys()].find((n) => sameName(n, a.name));
    if (found !== undefined) dropNamed(t.grids, found);
    return answer('grid_deleted', { steps: 0 });
  },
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
  list_macros: (e, a) =>
    answer(
      'macros',
      byAsciiName(e.table(a.table).macros).map((s) => ({ macro: s.design, created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_macro: (e, a) => {
    const t = e.table(a.table);
    const storedMacro = t.macros.get((a.rename_from ?? a.macro.name).trim())?.design;
    checkStepSight(e, t.def.ident, [{ label: a.macro.name, steps: macroOf(a.macro).steps }], storedMacro?.steps ?? []);
    checkStepsOwnFields(e, t.def.ident, macroOf(a.macro).steps, storedMacro?.steps ?? []);
    const macro = macroOf({ ...a.macro, name: needsName(a.macro.name, 'a macro needs a name', 'design.macroNeedsName'), key: a.macro.key?.trim() || null });
    // Checked without the wrappers an older desk is given; they go back on once it passes.
    macro.steps = macro.steps.map(innermostStep);
    const withVars = tableWithVariables(t.def, t.variables);
    checkStepsOnTable(macro.name, macro.steps, withVars);
    const rules = tableDesignRules('macro', t.def.display_name);
    const kept = keptName(t.macros.keys(), a.rename_from, rules);
    checkNameFree(t.macros.keys(), macro.name, kept, rules);
    const self = (n: string) => sameIgnoringAsciiCase(n, macro.name) || (kept !== null && sameIgnoringAsciiCase(n, kept));
    const others = [...t.macros.values()].filter((m) => !self(m.design.name)).map((m) => ({ name: m.design.name, key: m.design.key ?? null }));
    checkMacroKey(macro.name, macro.key ?? null, t.def.display_name, others);
    // The macros and forms as they would stand: this macro in place of the one it keeps, under its new name.
    const renamed = (steps: Step[]) => {
      const copy = plainCopy(steps);
      if (kept !== null) renameMacroInSteps(copy, kept, macro.name);
      return copy;
    };
    const chains = new Map<string, Step[]>();
    for (const [n, m] of t.macros) if (n !== kept) chains.set(n, renamed(m.design.steps));
    chains.set(macro.name, renamed(macro.steps));
    const chain = chainFrom([macro.name], chains);
    if (chain) refuseChain(chain);
    checkStepDesigns(e, withVars, macro.name, macro.steps, null);
    const forms = [...t.forms.values()].map(({ design: f }) => {
      const again = (n: string | null) => (kept !== null && n === kept ? macro.name : n);
      return {
        ...f,
        when_opened: again(f.when_opened),
        when_new: again(f.when_new),
        items: f.items.map((i) => (i.item === 'button' ? { ...i, steps: renamed(i.steps) } : i)),
      };
    });
    for (const f of forms) checkFormOwnMacros(f, chains);
    // Every button, then every macro in name order, as the host lists them.
    const lists = [...buttonLists(forms), ...[...chains].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([label, steps]) => ({ label, steps }))];
    checkLoops(lists, chains);
    checkLeavingLast(lists, chains);
    macro.steps = storedSteps(macro.steps, t);
    // The answer is the design as saved, before the rename reaches into it.
    const saved = plainCopy(keepNamed(t.macros, macro.name, kept, macro, rules).design);
    if (kept !== null && kept !== macro.name) renameMacro(e, t.def.ident, kept, macro.name);
    return answer('macro', saved);
  },
  delete_macro: (e, a) => {
    dropNamed(e.table(a.table).macros, a.name.trim());
    return done();
  },
  macro_usage: (e, a) => {
    const t = e.table(a.table);
    const runs = (x: unknown) => JSON.stringify(x).includes(`"name":"${a.name}"`) || JSON.stringify(x).includes(`"then":"${a.name}"`);
    return answer('macro_usage', {
      forms: [...t.forms.values()].filter((f) => runs(f.design)).map((f) => f.design.name),
      macros: [...t.macros.values()].filter((m) => m.design.name !== a.name && runs(m.design)).map((m) => m.design.name),
    });
  },
  // In name order with only the ASCII letters' case set aside, as SQLite's NOCASE orders them.
  list_styles: (e) =>
    answer(
      'styles',
      [...e.state.styles.values()]
        .sort((a, b) => asciiOrder(a.design.name, b.design.name))
        .map((s) => ({ style: s.design, created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_style: (e, a) => {
    const style = styleOf({ ...a.style, name: needsName(a.style.name, 'a style needs a name', 'design.styleNeedsName') });
    if (!(style.size_pt >= SMALLEST_STYLE_PT && style.size_pt <= LARGEST_STYLE_PT)) {
      refuse(invalid("a style's size wants to be between 6 and 96 points \u2014 these go on paper", said('style.size')));
    }
    if (!/^#[0-9a-fA-F]{6}$/.test(style.color)) refuse(invalid("a colour is six hex digits after a '#', like #1d4ed8", said('style.colour')));
    style.color = style.color.toLowerCase();
    const rules = databaseDesignRules('style');
    const kept = keptName(e.state.styles.keys(), a.rename_from, rules);
    const saved = keepNamed(e.state.styles, style.name, kept, style, rules).design;
    if (kept !== null && kept !== style.name) renameStyle(e, kept, style.name);
    return answer('style', saved);
  },
  delete_style: (e, a) => {
    checkStyleUnworn(e, a.name);
    dropNamed(e.state.styles, a.name);
    return done();
  },
  list_apps: (e) =>
    answer(
      'apps',
      e.state.apps.map((app) => ({ ...app, tables: [...app.tables] })),
    ),
  save_app: (e, a) => {
    const name = needsName(a.app.name, 'an app needs a name', 'apps.needsName');
    if (a.app.tables.length > MOST_APP_TABLES) {
      refuse(invalid(`an app can show at most ${MOST_APP_TABLES} tables`, said('apps.tooManyTables', { max: String(MOST_APP_TABLES) })));
    }
    const tables: string[] = [];
    for (const t of a.app.tables) {
      if (!e.state.tables.has(t)) refuse(invalid(`there is no table '${t}' to put in '${name}'`, said('apps.noSuchTable', { name, table: t })));
      if (!tables.includes(t)) tables.push(t);
    }
    // A save under the name of an app there changes that app, whatever the case of its letters.
    let at = appAt(e, name);
    const from = a.rename_from?.trim() ?? '';
    if (from !== '') {
      const old = appAt(e, from);
      if (old < 0) refuse(noSuchApp(from));
      if (at >= 0 && at !== old) refuse(invalid(`there is already an app named '${name}'`, said('apps.nameTaken', { name })));
      at = old;
    }
    const app = { name, tables };
    if (at < 0) e.state.apps.push(app);
    else e.state.apps[at] = app;
    if (from !== '' && from !== name) renameApp(e, from, name);
    return appsNow(e);
  },
  delete_app: (e, a) => {
    const at = appAt(e, a.name.trim());
    if (at < 0) refuse(noSuchApp(a.name));
    e.state.apps.splice(at, 1);
    return appsNow(e);
  },
  reorder_apps: (e, a) => {
    const order: number[] = [];
    for (const sent of a.names) {
      const at = appAt(e, sent.trim());
      if (at < 0) refuse(noSuchApp(sent));
      if (order.includes(at)) refuse(invalid(`'${sent}' is named twice`, said('apps.twice', { name: sent })));
      order.push(at);
    }
    if (order.length !== e.state.apps.length) refuse(invalid('every app has to be given a place in the order', said('apps.everyApp')));
    e.state.apps = order.map((at) => e.state.apps[at]!);
    return appsNow(e);
  },
} satisfies Partial<Handlers>;
