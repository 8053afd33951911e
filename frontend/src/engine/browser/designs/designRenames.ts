// Carrying a design's new name into every kept design that names it, as the host does after a
// rename: finds, forms, grids, macros, reports and queries in the steps of buttons (forms' and
// certificates') and macros, styles in form items and highlights, apps in the steps that open them.
// A field's new name reaches the formulas of other tables that summarise it across a relationship
// and the formulas of its table's steps.
import type { Form, Item, Layout, Step } from '../../../wire/generated/commands';
import { renameInFormula } from '../../../formula';
import type { EngineCore } from '../ground/engineCore';
import { sameName } from './designNames';
import { innermostStep, stepFormula } from './variableUse';

// Changes one list of steps in place; true when anything changed. `holder` is the table the steps run on.
type StepsChange = (steps: Step[], holder: string) => boolean;

type StepOf<K extends Step['step']> = Extract<Step, { step: K }>;

function eachStep<K extends Step['step']>(steps: Step[], kind: K, change: (s: StepOf<K>) => boolean): boolean {
  let changed = false;
  for (const s of steps) if (s.step === kind) changed = change(s as StepOf<K>) || changed;
  return changed;
}

function onButtons(items: Item[], holder: string, change: StepsChange): boolean {
  let changed = false;
  for (const item of items) if (item.item === 'button') changed = change(item.steps, holder) || changed;
  return changed;
}

const certificateForm = (layout: Layout): Form | null => (layout.layout === 'certificate' ? layout.form : null);

/** Forms, then certificates, then macros: of one table, or of every table when `table` is null. */
function stepPasses(e: EngineCore, table: string | null, change: StepsChange): void {
  for (const t of e.state.tables.values()) {
    if (table !== null && t.def.ident !== table) continue;
    for (const f of t.forms.values()) onButtons(f.design.items, t.def.ident, change);
  }
  for (const r of e.state.reports.values()) {
    const form = certificateForm(r.design.layout);
    if (form && (table === null || r.design.table === table)) onButtons(form.items, r.design.table, change);
  }
  for (const t of e.state.tables.values()) {
    if (table !== null && t.def.ident !== table) continue;
    for (const m of t.macros.values()) change(m.design.steps, t.def.ident);
  }
}

const everyTable = (e: EngineCore, change: StepsChange) => stepPasses(e, null, change);

/** A find of `table`: run_find steps of the table's designs and open_table steps anywhere that open the table through it. */
export function renameFind(e: EngineCore, table: string, oldName: string, newName: string): void {
  for (const r of e.state.reports.values()) {
    if (r.design.table === table && r.design.records.records === 'saved' && r.design.records.value === oldName) r.design.records.value = newName;
  }
  everyTable(e, (steps, holder) => {
    const ran = holder === table && eachStep(steps, 'run_find', (s) => s.name === oldName && ((s.name = newName), true));
    const opened = eachStep(steps, 'open_table', (s) => s.table === table && s.find === oldName && ((s.find = newName), true));
    return ran || opened;
  });
}

/** A form of `table`: show_form steps of the table's designs, open_table steps that open it, show_related steps that reach it. */
export function renameForm(e: EngineCore, table: string, oldName: string, newName: string): void {
  stepPasses(e, table, (steps) => eachStep(steps, 'show_form', (s) => s.form === oldName && ((s.form = newName), true)));
  const farEndIsTable = (relationship: string, holder: string) => {
    const r = e.state.relationships.get(relationship);
    if (!r) return false;
    const far = r.from.table === holder ? r.to.table : r.to.table === holder ? r.from.table : null;
    return far === table;
  };
  everyTable(e, (steps, holder) => {
    const opened = eachStep(steps, 'open_table', (s) => s.table === table && s.form === oldName && ((s.form = newName), true));
    const related = eachStep(steps, 'show_related', (s) => s.form === oldName && farEndIsTable(s.relationship, holder) && ((s.form = newName), true));
    return opened || related;
  });
}

/** A grid of `table`: the grid of show_form steps in the table's designs, matched as the same name. */
export function renameGrid(e: EngineCore, table: string, oldName: string, newName: string): void {
  stepPasses(e, table, (steps) => eachStep(steps, 'show_form', (s) => s.grid != null && sameName(s.grid, oldName) && ((s.grid = newName), true)));
}

export function renameMacroInSteps(steps: Step[], oldName: string, newName: string): void {
  for (const top of steps) {
    // A step a variable's test wraps is renamed where it stands.
    const s = innermostStep(top);
    if ((s.step === 'run_macro' || s.step === 'for_each_record') && s.name === oldName) s.name = newName;
    if (s.step === 'run_macro_if') {
      if (s.then === oldName) s.then = newName;
      if (s.otherwise === oldName) s.otherwise = newName;
    }
  }
}

/** A macro of `table`: its table's forms (on opening, on a new record, buttons) and macros. */
export function renameMacro(e: EngineCore, table: string, oldName: string, newName: string): void {
  const t = e.state.tables.get(table);
  if (!t) return;
  for (const f of t.forms.values()) {
    const form = f.design;
    if (form.when_opened === oldName) form.when_opened = newName;
    if (form.when_new === oldName) form.when_new = newName;
    onButtons(form.items, table, (steps) => (renameMacroInSteps(steps, oldName, newName), false));
  }
  for (const m of t.macros.values()) renameMacroInSteps(m.design.steps, oldName, newName);
}

/** A report: its pin, and the preview, print and web-page export steps everywhere. */
export function renameReport(e: EngineCore, oldName: string, newName: string): void {
  e.state.pins.reports = e.state.pins.reports.map((p) => (p === oldName ? newName : p));
  everyTable(e, (steps) => {
    let changed = false;
    for (const s of steps) {
      if ((s.step === 'preview_report' || s.step === 'print_report') && s.name === oldName) s.name = newName;
      else if (s.step === 'export_records' && s.web_page?.report === oldName) s.web_page.report = newName;
      else continue;
      changed = true;
    }
    return changed;
  });
}

/** A query: its pin, and the open_summary steps everywhere. */
export function renameQuery(e: EngineCore, oldName: string, newName: string): void {
  e.state.pins.queries = e.state.pins.queries.map((p) => (p === oldName ? newName : p));
  everyTable(e, (steps) => eachStep(steps, 'open_summary', (s) => s.name === oldName && ((s.name = newName), true)));
}

/** A style: the field and text items of every form and certificate, and every field's highlights; exact names. */
export function renameStyle(e: EngineCore, oldName: string, newName: string): void {
  const items = (list: Item[]) => {
    for (const item of list) if ((item.item === 'field' || item.item === 'text') && item.style_name === oldName) item.style_name = newName;
  };
  for (const t of e.state.tables.values()) {
    for (const f of t.forms.values()) items(f.design.items);
    for (const field of t.def.fields) for (const h of field.formatting) if (h.style === oldName) h.style = newName;
  }
  for (const r of e.state.reports.values()) {
    const form = certificateForm(r.design.layout);
    if (form) items(form.items);
  }
}

/** An app: the app of open_table steps everywhere, matched after lower-casing both. */
export function renameApp(e: EngineCore, oldName: string, newName: string): void {
  const folded = oldName.toLowerCase();
  everyTable(e, (steps) => eachStep(steps, 'open_table', (s) => s.app != null && s.app.toLowerCase() === folded && ((s.app = newName), true)));
}

/**
 * A field of `table` about to take `newName`, while every formula still reads it by its old one:
 * the worked-out fields of other tables that reach it across a relationship, then the steps of the
 * table's forms, certificates and macros, which read the record's own fields only.
 */
export function renameField(e: EngineCore, table: string, field: string, newName: string): void {
  const own = e.state.tables.get(table);
  if (!own) return;
  for (const other of e.state.tables.values()) {
    if (other === own) continue;
    const scope = e.scopeOf(other);
    for (const f of other.def.fields) {
      const renamed = f.formula === null ? null : renameInFormula(f.formula, scope, table, field, newName);
      if (renamed !== null) f.formula = renamed;
    }
  }
  stepPasses(e, table, (steps) => {
    let changed = false;
    for (const top of steps) {
      const formula = stepFormula(top);
      const renamed = formula && renameInFormula(formula.text, own.def, table, field, newName);
      if (formula === null || renamed === null) continue;
      formula.put(renamed);
      changed = true;
    }
    return changed;
  });
}
