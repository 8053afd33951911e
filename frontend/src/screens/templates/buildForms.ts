// The steps of a template's build that save its macros and forms, which name each other: macros in waves, a
// macro after those it runs, first without the steps that open forms not saved yet; forms in waves, a form
// after those its buttons open; then the macros get their held-back steps again.
import type { Form, Item, Step } from '../../wire/generated/commands';
import type { AppTemplate, TemplateForm, TemplateMacro } from './template';
import type { Building } from './building';
import type { NamedTable } from './nameMap';
import { sameTemplateName } from './nameMap';
import { joinFar, type GivenNames } from './givenNames';
import { formItemsFromRows } from './templateItems';

/** A macro saved without some of its steps, with all of them. */
interface HeldBack {
  def: NamedTable;
  name: string;
  steps: Step[];
}

export async function saveMacrosAndForms(b: Building, given: GivenNames): Promise<void> {
  const heldBack = await saveMacros(b, given);
  await saveForms(b, given);
  for (const macro of heldBack) await b.client.saveMacro(macro.def.ident, { name: macro.name, steps: macro.steps }, macro.name);
}

/** Saves the macros without the steps that open forms; answers those that lost steps. */
async function saveMacros(b: Building, given: GivenNames): Promise<HeldBack[]> {
  const { client, names, template } = b;
  const turn = (def: NamedTable, table: string, steps: readonly Step[]) => given.steps(table, names.steps(def, steps));
  const opensForm = (table: string, step: Step) => formsOpened(template, table, [step]).length > 0;
  const heldBack: HeldBack[] = [];
  const runsAnother = (m: TemplateMacro, rest: readonly TemplateMacro[]) =>
    calledMacros(m.steps).some((c) => rest.some((r) => r !== m && r.table === m.table && r.name === c));
  for (const wave of waves(template.macros ?? [], runsAnother)) {
    for (const macro of wave.items) {
      const def = names.def(macro.table);
      const name = given.of('macro', macro.table, macro.name);
      const kept = macro.steps.filter((s) => !opensForm(macro.table, s));
      await client.saveMacro(def.ident, { name, steps: turn(def, macro.table, kept) });
      b.undoing(name, () => client.deleteMacro(def.ident, name));
      if (kept.length < macro.steps.length) heldBack.push({ def, name, steps: turn(def, macro.table, macro.steps) });
    }
  }
  return heldBack;
}

/** Saves the forms; forms that open each other are saved first without their buttons and then again with them. */
async function saveForms(b: Building, given: GivenNames): Promise<void> {
  const { client, names, template } = b;
  const buttonsOf = (form: TemplateForm) => (form.exact?.items ?? []).flatMap((i) => (i.item === 'button' ? i.steps : []));
  const opened = (form: TemplateForm) => formsOpened(template, form.table, buttonsOf(form));
  for (const wave of waves(template.forms ?? [], (f, rest) => opened(f).some((o) => o !== f && rest.includes(o)))) {
    const again: { def: NamedTable; name: string; body: Form }[] = [];
    for (const form of wave.items) {
      const def = names.def(form.table);
      const name = given.of('form', form.table, form.name);
      const body = formBody(b, given, form, def, name);
      const hasButtons = body.items.some((i) => i.item === 'button');
      const first = wave.all && hasButtons ? { ...body, items: body.items.filter((i) => i.item !== 'button') } : body;
      await client.saveForm(def.ident, first);
      b.undoing(name, () => client.deleteForm(def.ident, name));
      if (first !== body) again.push({ def, name, body });
    }
    for (const form of again) await client.saveForm(form.def.ident, form.body, form.name);
  }
}

/** A form as the template writes it out in full, its macros and buttons' steps under their given names, or
 * one laid out from the rows of fields it names. */
function formBody(b: Building, given: GivenNames, form: TemplateForm, def: NamedTable, name: string): Form {
  if (!form.exact) {
    return {
      name,
      width: 96,
      items: formItemsFromRows(b.tableOf(form.table), form, (join) => b.names.far(join, def)),
      when_opened: null,
      when_new: null,
    };
  }
  const exact = b.names.form(def, form.exact);
  const macro = (m: string | null) => (m === null ? null : given.of('macro', form.table, m));
  return {
    ...exact,
    name,
    when_opened: macro(exact.when_opened),
    when_new: macro(exact.when_new),
    items: exact.items.map((i): Item => (i.item === 'button' ? { ...i, steps: given.steps(form.table, i.steps) } : i)),
  };
}

/** The template forms a list of steps of `table` opens. */
function formsOpened(template: AppTemplate, table: string, steps: readonly Step[]): TemplateForm[] {
  const formOf = (of: string, name: string | null) =>
    name === null ? undefined : (template.forms ?? []).find((f) => sameTemplateName(f.table, of) && f.name === name);
  const out: TemplateForm[] = [];
  for (const step of steps) {
    let form: TemplateForm | undefined;
    if (step.step === 'show_form') form = formOf(table, step.form);
    else if (step.step === 'open_table') form = formOf(step.table, step.form);
    else if (step.step === 'show_related') {
      const far = joinFar(template, step.relationship, table);
      form = far === undefined ? undefined : formOf(far, step.form);
    } else if (step.step === 'only_if' && step.variable_step) form = formsOpened(template, table, [step.variable_step])[0];
    if (form) out.push(form);
  }
  return out;
}

/** The macros a list of steps runs. */
function calledMacros(steps: readonly Step[]): string[] {
  return steps.flatMap((s) =>
    s.step === 'run_macro' || s.step === 'for_each_record'
      ? [s.name]
      : s.step === 'run_macro_if'
        ? [s.then, ...(s.otherwise === null ? [] : [s.otherwise])]
        : [],
  );
}

/** Designs in waves: each wave those that wait for none of the rest; when every one waits, all of them. */
function waves<T>(designs: readonly T[], waits: (design: T, rest: readonly T[]) => boolean): { items: T[]; all: boolean }[] {
  const out: { items: T[]; all: boolean }[] = [];
  let rest = [...designs];
  while (rest.length > 0) {
    const ready = rest.filter((d) => !waits(d, rest));
    const all = ready.length === 0;
    const items = all ? rest : ready;
    out.push({ items, all });
    rest = rest.filter((d) => !items.includes(d));
  }
  return out;
}
