// The checks of a button's or a macro's steps before they are kept, as the host makes them: first
// what each step says against its table (fields there, formulas that work out to what the step
// needs), then that every design a step names is there.
import type { FieldType, Said, Step, TableDef } from '../../../wire/generated/commands';
import { formulaRefersTo } from '../../../formula';
import { compiledFor } from '../schema/formulaFailure';
import type { Kind } from '../../../formula';
import { describeKind, fieldTypeOfKind } from '../../../formula/kinds';
import type { EngineCore } from '../ground/engineCore';
import { sameName } from './designNames';
import { holdsSaid } from '../value/cellValues';
import { invalid, refuse, said, withPart } from '../value/refusals';
import { innermostStep } from './variableUse';
import { typePlural } from '../schema/typeWords';

export const MOST_STEPS = 8;

const refused = (text: string, key: string, params: Record<string, string> = {}): never => refuse(invalid(text, said(key, params)));
const isVariable = (ident: string) => ident.startsWith('_var_');

const FIELD_WORDS: Record<FieldType['kind'], string> = {
  text: 'text',
  memo: 'text',
  integer: 'a whole number',
  number: 'a number',
  decimal: 'an amount',
  boolean: 'yes or no',
  date: 'a date',
  time: 'a time',
  timestamp: 'a date and time',
};

// The keys of those words.
const FIELD_WORDS_KEYS: Record<FieldType['kind'], string> = {
  text: 'aValue.text',
  memo: 'aValue.text',
  integer: 'aValue.integer',
  number: 'aValue.number',
  decimal: 'aValue.amount',
  boolean: 'aValue.boolean',
  date: 'aValue.date',
  time: 'aValue.time',
  timestamp: 'aValue.timestamp',
};
const kindSaid = (kind: Kind) => said(kind.name === 'money' ? 'aValue.amount' : `aValue.${kind.name}`);

function fits(type: FieldType, result: Kind): boolean {
  switch (result.name) {
    case 'text':
      return type.kind === 'text' || type.kind === 'memo';
    case 'integer':
      return type.kind === 'integer' || type.kind === 'number' || type.kind === 'decimal';
    case 'money':
      return type.kind === 'decimal' && (result.scale ?? 0) <= type.scale;
    default:
      return type.kind === result.name;
  }
}

/** The places of a plain written number (a sign, digits, at most one point), or null. */
function plainNumberPlaces(text: string): number | null {
  const t = text.trim().replace(/^[+-]/, '');
  if (t === '' || t === '.' || !/^\d*\.?\d*$/.test(t)) return null;
  const point = t.indexOf('.');
  return point < 0 ? 0 : t.length - point - 1;
}

type Compiled = { ok: true; kind: Kind } | { ok: false; text: string; said: Said | null };

function compiled(table: TableDef, formula: string): Compiled {
  const c = compiledFor(formula, { table, readsWorkedOut: true });
  return c.ok ? { ok: true, kind: c.formula.kind } : c;
}

function checkSet(label: string, ident: string, formula: string, fill: boolean, table: TableDef): void {
  if (fill) {
    for (const v of table.fields) {
      if (!isVariable(v.ident)) continue;
      if (ident === v.ident || formulaRefersTo(formula, table, table.ident, v.ident)) {
        refuse(
          invalid(
            `'${label}' sets a field on every record found. The computer that holds the file does that for everybody, so it can't read the variable '${v.display_name}'. Run a macro on every record found that sets the field instead.`,
            said('variable.notInFill', { label, name: v.display_name }),
          ),
        );
      }
    }
  }
  const field =
    table.fields.find((f) => f.ident === ident) ??
    refused(`'${label}' sets '${ident}', and there is no such field in '${table.display_name}'`, 'design.stepSetsNoField', {
      field: ident,
      label,
      table: table.display_name,
    });
  if (field.calculated) {
    refuse(
      invalid(
        `'${label}' sets '${field.display_name}', which is worked out from other fields \u2014 a step can't set it. Change the fields it reads instead.`,
        said('design.stepSetsWorkedOut', { field: field.display_name, label }),
      ),
    );
  }
  const type = field.field_type;
  if (type.kind === 'decimal') {
    const places = plainNumberPlaces(formula);
    if (places !== null) {
      if (places <= type.scale) return;
      const scale = String(type.scale);
      refused(`'${formula.trim()}' has more than ${scale} decimal places, which '${field.display_name}' cannot store exactly`, 'design.stepSetTooPrecise', {
        count: scale,
        field: field.display_name,
        formula: formula.trim(),
        scale,
      });
    }
  }
  const c = compiled(table, formula);
  if (!c.ok)
    refuse(invalid(`'${label}' sets '${field.display_name}': ${c.text}`, withWhy(said('design.stepSetBroken', { field: field.display_name, label }), c)));
  if (!fits(type, c.kind)) {
    const kind = describeKind(c.kind);
    const holds = FIELD_WORDS[type.kind];
    const base = said('design.stepSetWrongKind', { field: field.display_name, label });
    refuse(
      invalid(
        `'${label}' would set '${field.display_name}' to ${kind}, and that field holds ${holds}.`,
        withPart(withPart(base, 'kind', kind, kindSaid(c.kind)), 'holds', holds, said(FIELD_WORDS_KEYS[type.kind])),
      ),
    );
  }
}

const withWhy = (base: Said, c: { text: string; said: Said | null }) => withPart(base, 'why', c.text, c.said);

function checkStepTest(label: string, when: string, table: TableDef, branch: boolean): void {
  if (when.trim() === '')
    refuse(invalid(`'${label}' has an empty test \u2014 say what has to be true, like Balance > 0`, said('design.stepTestEmpty', { label })));
  const c = compiled(table, when);
  if (!c.ok) {
    if (branch) refuse(invalid(`'${label}' runs a macro if: ${c.text}`, withWhy(said('design.stepIfBroken', { label }), c)));
    refuse(invalid(`'${label}' only goes on if: ${c.text}`, withWhy(said('design.stepGuardBroken', { label }), c)));
  }
  if (c.kind.name === 'boolean') return;
  const asField = fieldTypeOfKind(c.kind);
  const words = typePlural(asField);
  const test = when.trim();
  const [text, key] = branch
    ? [`'${label}' can only choose a macro by a yes-or-no test, and '${test}' works out to ${words}. Try something like Balance > 0.`, 'design.stepIfNotYesNo']
    : [
        `'${label}' can only go on if a yes-or-no test says so, and '${test}' works out to ${words}. Try something like Balance > 0.`,
        'design.stepGuardNotYesNo',
      ];
  refuse(invalid(text, withPart(said(key, { label, when: test }), 'kind', words, holdsSaid(asField))));
}

function isWebPagePath(given: string): boolean {
  const path = given.trim().replace(/[A-Z]/g, (c) => c.toLowerCase());
  const name = path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
  return (name.endsWith('.html') && name.length > 5) || (name.endsWith('.htm') && name.length > 4);
}

/** What each step says, checked against its table with the table's variables as fields. */
export function checkStepsOnTable(label: string, given: readonly Step[], table: TableDef): void {
  if (given.length > MOST_STEPS) {
    refused(
      `a button can do ${MOST_STEPS} things, and '${label}' does ${given.length}. A button that needs more than that is a program, and this is deliberately not a place to write one.`,
      'design.buttonTooManySteps',
      { count: String(given.length), label, most: String(MOST_STEPS) },
    );
  }
  const fieldOf = (ident: string) => {
    const f = table.fields.find((x) => x.ident === ident);
    return f && !isVariable(f.ident) ? f : undefined;
  };
  for (const step of given.map(innermostStep)) {
    switch (step.step) {
      case 'sort_by':
        if (!fieldOf(step.field)) {
          refused(`'${label}' sorts on '${step.field}', and there is no such field in '${table.display_name}'`, 'design.stepSortsNoField', {
            field: step.field,
            label,
            table: table.display_name,
          });
        }
        break;
      case 'set_field':
      case 'fill_field':
        checkSet(label, step.field, step.formula, step.step === 'fill_field', table);
        break;
      case 'open_link': {
        if (step.formula.trim() === '')
          refused(
            `'${label}' opens a link, and says nothing about which \u2014 write the address, like "https://example.com/" & [Page]`,
            'design.stepLinkEmpty',
            { label },
          );
        const c = compiled(table, step.formula);
        if (!c.ok) refuse(invalid(`'${label}' opens a link: ${c.text}`, withWhy(said('design.stepLinkBroken', { label }), c)));
        if (c.kind.name !== 'text') {
          const kind = describeKind(c.kind);
          refuse(
            invalid(
              `'${label}' opens a link worked out as ${kind}, and an address is text.`,
              withPart(said('design.stepLinkNotText', { label }), 'kind', kind, kindSaid(c.kind)),
            ),
          );
        }
        break;
      }
      case 'export_records':
        if (step.web_page && !isWebPagePath(step.web_page.path)) {
          const path = step.web_page.path.trim();
          refuse(
            invalid(`'${label}' saves a web page to '${path}', which is not a file whose name ends in .html`, said('design.stepWebPagePath', { label, path })),
          );
        }
        break;
      case 'only_if':
        checkStepTest(label, step.when, table, false);
        break;
      case 'show_message': {
        if (step.formula.trim() === '') {
          refuse(
            invalid(
              `'${label}' shows a message, and says nothing \u2014 write what it should say, like "Paid in full: " & [Name]`,
              said('design.stepMessageEmpty', { label }),
            ),
          );
        }
        const c = compiled(table, step.formula);
        if (!c.ok) refuse(invalid(`'${label}' shows a message: ${c.text}`, withWhy(said('design.stepMessageBroken', { label }), c)));
        if (c.kind.name !== 'text') {
          const formula = step.formula.trim();
          refuse(
            invalid(
              `'${label}' shows a message, and '${formula}' does not work out to text \u2014 a message is words`,
              said('design.stepMessageNotText', { formula, label }),
            ),
          );
        }
        break;
      }
      case 'go_to_field': {
        const f = fieldOf(step.field);
        if (!f) {
          refuse(
            invalid(
              `'${label}' puts the cursor in '${step.field}', and there is no such field in '${table.display_name}'`,
              said('design.stepNoField', { field: step.field, label, table: table.display_name }),
            ),
          );
        }
        if (f.calculated || f.summarises) {
          refuse(
            invalid(
              `'${label}' puts the cursor in '${f.display_name}', which is worked out from other fields \u2014 there is nothing there to type into`,
              said('design.stepWorkedOut', { field: f.display_name, label }),
            ),
          );
        }
        break;
      }
      case 'run_macro_if':
        checkStepTest(label, step.when, table, true);
        break;
      default:
        break;
    }
  }
}

function macroThere(e: EngineCore, table: string, tableName: string, label: string, name: string): void {
  if (e.state.tables.get(table)?.macros.has(name)) return;
  refuse(
    invalid(`'${label}' runs the macro '${name}', and '${tableName}' has no macro by that name`, said('design.noSuchMacro', { label, name, table: tableName })),
  );
}

const hasForm = (e: EngineCore, table: string, name: string) => e.state.tables.get(table)?.forms.has(name) ?? false;

/** The relationship of that name as the listing has it: both its tables there. */
function listedRelationship(e: EngineCore, name: string) {
  const r = e.state.relationships.get(name);
  return r && e.state.tables.has(r.from.table) && e.state.tables.has(r.to.table) ? r : undefined;
}

/** Every design the steps name is there; `saving` is the form being saved, which a step may show. */
export function checkStepDesigns(e: EngineCore, table: TableDef, label: string, given: readonly Step[], saving: string | null): void {
  const t = table.ident;
  const name = table.display_name;
  for (const step of given.map(innermostStep)) {
    switch (step.step) {
      case 'show_form':
        if (step.form != null && step.grid != null)
          refuse(invalid(`'${label}' shows a form and a grid at once. Choose one of them.`, said('grid.formAndGrid', { button: label })));
        if (step.form != null) {
          if (saving !== step.form && !hasForm(e, t, step.form)) {
            refused(`'${label}' shows the form '${step.form}', and '${name}' has no form by that name`, 'design.stepNoForm', {
              form: step.form,
              label,
              table: name,
            });
          }
        } else if (step.grid != null) {
          const grid = step.grid;
          if (![...(e.state.tables.get(t)?.grids.keys() ?? [])].some((g) => sameName(g, grid))) {
            refuse(
              invalid(
                `'${label}' shows the grid '${grid}', and '${name}' has no grid with that name. In its 'Go to view' step, choose another grid or 'The grid'.`,
                said('grid.stepNoGrid', { button: label, name: grid, table: name }),
              ),
            );
          }
        }
        break;
      case 'run_find':
        if (!e.state.tables.get(t)?.finds.has(step.name)) {
          refused(`'${label}' runs the find '${step.name}', and '${name}' has no saved find by that name`, 'design.stepNoFind', {
            find: step.name,
            label,
            table: name,
          });
        }
        break;
      case 'preview_report':
        if (!e.state.reports.has(step.name)) {
          refused(`'${label}' previews the report '${step.name}', and there is no report by that name`, 'design.stepNoPreviewReport', {
            label,
            name: step.name,
          });
        }
        break;
      case 'export_records':
        if (step.web_page && !e.state.reports.has(step.web_page.report)) {
          const report = step.web_page.report;
          refuse(
            invalid(
              `'${label}' saves the report '${report}' as a web page, and there is no report by that name`,
              said('design.stepNoWebPageReport', { label, name: report }),
            ),
          );
        }
        break;
      case 'run_macro':
      case 'for_each_record':
        macroThere(e, t, name, label, step.name);
        break;
      case 'run_macro_if':
        macroThere(e, t, name, label, step.then);
        if (step.otherwise != null) macroThere(e, t, name, label, step.otherwise);
        break;
      case 'show_related': {
        const r = listedRelationship(e, step.relationship);
        if (!r) {
          refuse(
            invalid(
              `'${label}' shows the records related through '${step.relationship}', and there is no relationship by that name`,
              said('design.stepNoJoin', { label, name: step.relationship }),
            ),
          );
        }
        if (r.from.table !== t && r.to.table !== t) {
          refuse(
            invalid(
              `'${label}' shows the records related through '${step.relationship}', and '${step.relationship}' does not join anything to '${name}'`,
              said('design.stepJoinElsewhere', { label, name: step.relationship, table: name }),
            ),
          );
        }
        if (step.form == null) break;
        const other = r.from.table === t ? r.to.table : r.from.table;
        if ((other === t && saving === step.form) || hasForm(e, other, step.form)) break;
        const far = e.state.tables.get(other)!.def.display_name;
        refuse(
          invalid(
            `'${label}' shows the related records on the form '${step.form}', and '${far}' has no form by that name`,
            said('design.stepRelatedNoForm', { form: step.form, label, table: far }),
          ),
        );
        break;
      }
      case 'print_report':
        if (!e.state.reports.has(step.name))
          refuse(
            invalid(
              `'${label}' prints the report '${step.name}', and there is no report by that name`,
              said('design.stepNoReport', { label, name: step.name }),
            ),
          );
        break;
      case 'open_summary':
        if (!e.state.queries.has(step.name)) {
          refuse(
            invalid(
              `'${label}' opens the saved query '${step.name}', and there is no saved query by that name`,
              said('design.stepNoQuery', { label, name: step.name }),
            ),
          );
        }
        break;
      case 'open_table': {
        const opened = e.state.tables.get(step.table);
        if (!opened) refuse(invalid(`'${label}' opens a table that is not in this database`, said('design.stepNoTable', { label })));
        const shown = opened.def.display_name;
        if (step.form != null && !(step.table === t && saving === step.form) && !opened.forms.has(step.form)) {
          refuse(
            invalid(
              `'${label}' opens '${shown}' on the form '${step.form}', and '${shown}' has no form by that name`,
              said('design.stepOpenNoForm', { form: step.form, label, table: shown }),
            ),
          );
        }
        if (step.find != null && !opened.finds.has(step.find)) {
          refuse(
            invalid(
              `'${label}' opens '${shown}' with the saved find '${step.find}', and '${shown}' has no saved find by that name`,
              said('design.stepOpenNoFind', { find: step.find, label, table: shown }),
            ),
          );
        }
        break;
      }
      default:
        break;
    }
  }
}
