// The in-browser engine's design commands: forms, grids, styles and apps, each kept by name with its
// time stamps (finds, variables and macros have files of their own, as the engine's handlers do).
import type { Column as GridColumn, Grid, TableDef } from '../../../wire/generated/commands';
import { answer, done, type EngineCore } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { formOf, gridOf, styleOf } from './designShapes';
import { invalid, noSuchField, refuse, said } from '../value/refusals';
import type { TableState } from '../ground/state';
import { asciiLower, asciiOrder, byAsciiName, databaseDesignRules, dropNamed, keepNamed, keptName, needsName, sameName, tableDesignRules } from './designNames';
import { buttonSteps, checkFormFieldSight, checkStepSight } from './designSight';
import { checkFormOwnFields } from './ownFieldSight';
import { checkFormKept, checkGridKept } from './hiddenDesignHold';
import { checkFormDefinition, checkReaches, checkWornStyles } from './formCheck';
import { buttonLists, checkFormChains, checkFormMacrosExist, checkFormOwnMacros, checkLeavingLast, checkLoops } from './macroChecks';
import { checkStepDesigns } from './stepChecks';
import { checkStyleUnworn } from './styleWearers';
import { plainCopy } from '../value/plainCopy';
import { innermostStep } from './variableUse';
import { checkVariableBoxes, storedSteps } from './variableDesigns';
import { tableWithVariables } from '../../olderComputers';
import { renameApp, renameForm, renameGrid, renameStyle } from './designRenames';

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

export const designHandlers = {
  list_forms: (e, a) =>
    answer(
      'forms',
      byAsciiName(e.table(a.table).forms).map((s) => ({ form: s.design, created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_form: (e, a) => {
    const t = e.table(a.table);
    for (const name of [a.form.name, a.rename_from]) if (name != null) checkFormKept(e, t.def.ident, name);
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
    checkFormKept(e, a.table, a.name);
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
    checkGridKept(e, t.def.ident, a.name);
    const found = [...t.grids.keys()].find((n) => sameName(n, a.name));
    if (found !== undefined) dropNamed(t.grids, found);
    return answer('grid_deleted', { steps: 0 });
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
