// The step runner: carries out the steps of a press one at a time, in order, each finished before the
// next starts, and stops at the first problem or note.
import type { SavedMacro, Step } from '../../wire/generated/commands';
import type { FieldDef, TableDef, Value } from '../../wire/protocol';
import type { Params, Translate } from '../../i18n';
import { messageOf } from '../../engine/said';
import { openableAddress } from '../links/openable';
import type { RunWorld } from './runWorld';
import type { PressingStore } from './pressing.svelte';
import { readsHiddenField, coerceValue, valueAsText, workOutFormula } from './stepFormula';
import { StepFailure, StepHeld, TestBroken, TestSaidNo } from './stops';
import { macrosRunBy } from '../../app/designs/stepKinds';
import { runnable } from '../../app/designs/macroNames';
import { loopOverFound } from './loop';

const plainNumber = /^[+-]?(\d+(\.\d*)?|\.\d+)$/;
const nothing: Value = { type: 'null' };

function blankToNull(value: Value): Value {
  return value.type === 'text' && value.value.trim() === '' ? nothing : value;
}

export class StepRunner {
  constructor(
    readonly world: RunWorld,
    readonly pressing: PressingStore,
  ) {}

  private fail(t: Translate, key: string, params: Params = {}): never {
    throw new StepFailure(t(key, params));
  }

  private hold(t: Translate, key: string, params: Params = {}): never {
    throw new StepHeld(t(key, params));
  }

  /** The press of a button or a function key: unsaved panel rows are settled first. */
  runPressed(steps: readonly Step[], t: Translate): Promise<void> {
    return this.pressing.beginPress(async () => {
      if (!(await this.world.settleEdits())) this.fail(t, 'panel.pressHeld');
      await this.runStepList(steps, t, []);
    });
  }

  /** The press that starts a new record from Browse. */
  pressNewRecord(t: Translate): Promise<void> {
    return this.pressing.beginPress(async () => {
      if (!(await this.world.settleEdits())) this.fail(t, 'panel.pressHeld');
      await this.startNewRecord(t, [], {});
    });
  }

  async runStepList(steps: readonly Step[], t: Translate, chain: readonly string[]): Promise<void> {
    for (const step of steps) await this.runStep(step, t, chain);
  }

  /** The steps of the macro of exactly that name, read again once a press (and again for a name not held). */
  async macroSteps(table: string, name: string): Promise<Step[] | null> {
    const seen = this.pressing.readThisPress;
    const fresh = seen !== null && !seen.has(table);
    if (fresh) seen.add(table);
    let list = await this.world.macros(table, fresh);
    let found = list.find((s) => s.macro.name === name);
    if (!found && !fresh) {
      list = await this.world.macros(table, true);
      found = list.find((s) => s.macro.name === name);
    }
    if (!found) return null;
    return runnable(found.macro.steps) ? found.macro.steps : [];
  }

  /** Whether the macro of that name reads as steps this page can run (one that does not is no macro). */
  private async stepsOrGone(table: string, name: string, t: Translate): Promise<Step[]> {
    const steps = await this.macroSteps(table, name);
    if (steps === null) this.fail(t, 'formView.steps.noMacro', { name });
    const found = (await this.world.macros(table, false)).find((s) => s.macro.name === name);
    if (found && !runnable(found.macro.steps)) this.fail(t, 'macros.notRunnable', { name });
    return steps;
  }

  async runMacroByName(table: string, name: string, t: Translate, chain: readonly string[]): Promise<void> {
    if (chain.includes(name)) this.fail(t, 'formView.steps.macroLoop', { name });
    const steps = await this.stepsOrGone(table, name, t);
    await this.runStepList(steps, t, [...chain, name]);
  }

  /** The steps with the steps of every macro they run, each macro once, from the lists held. */
  expandMacros(steps: readonly Step[], macros: readonly SavedMacro[]): Step[] {
    const out: Step[] = [];
    const entered = new Set<string>();
    const walk = (list: readonly Step[]) => {
      for (const step of list) {
        out.push(step);
        for (const name of macrosRunBy(step)) {
          if (entered.has(name)) continue;
          entered.add(name);
          const found = macros.find((s) => s.macro.name === name);
          if (found && runnable(found.macro.steps)) walk(found.macro.steps);
        }
      }
    };
    walk(steps);
    return out;
  }

  private inputs(table: string, values: Record<string, Value>) {
    return this.world.variables(table).then((variables) => ({
      current: this.world.current(),
      values,
      changed: this.world.current()?.kind === 'draft' ? new Set(Object.keys(values)) : this.world.changed(),
      variables,
    }));
  }

  private async workOut(formula: string, def: TableDef, table: string): Promise<Value> {
    return workOutFormula(formula, def, await this.inputs(table, this.world.values()));
  }

  private displayName(def: TableDef | null, ident: string): string {
    return def?.fields.find((f) => f.ident === ident)?.display_name ?? ident;
  }

  async runStep(step: Step, t: Translate, chain: readonly string[]): Promise<void> {
    const table = this.world.table();
    if (!table) return;
    const def = this.world.def();
    const w = this.world;
    switch (step.step) {
      case 'set_field':
        return step.field.startsWith('_var_') ? this.setVariable(table, step.field, step.formula, t) : this.setField(table, def, step.field, step.formula, t);
      case 'open_link':
        return this.openLink(table, def, step.formula, t);
      case 'delete_record':
        if (w.current()?.kind !== 'row') this.fail(t, 'formView.steps.noRecord');
        if (!w.isDeleting()) w.markDelete();
        return;
      case 'only_if': {
        if (!w.current() || !def) this.hold(t, 'formView.steps.heldNoRecord');
        let result: Value;
        try {
          result = await this.workOut(step.when, def, table);
        } catch (failure) {
          if (failure instanceof StepFailure) throw failure;
          if (readsHiddenField(failure)) throw new TestBroken(t('formView.steps.testHidden'), t('formView.steps.testHidden'));
          throw new TestBroken(t('formView.steps.held', { when: step.when }), t('formView.steps.testBroken', { when: step.when }));
        }
        if (!(result.type === 'boolean' && result.value === true)) throw new TestSaidNo(t('formView.steps.held', { when: step.when }));
        return;
      }
      case 'fill_field':
        return this.fillField(def, step.field, step.formula, t);
      case 'run_macro':
        return this.runMacroByName(table, step.name, t, chain);
      case 'save_record': {
        if (!w.dirty()) return;
        let saved: boolean;
        try {
          saved = await w.save();
        } catch (failure) {
          throw new StepFailure(messageOf(failure, t));
        }
        if (!saved) this.hold(t, 'formView.steps.heldNotSaved');
        return;
      }
      case 'show_message': {
        if (w.current()?.kind !== 'row' || !def) this.fail(t, 'formView.steps.noRecord');
        let value: Value;
        try {
          value = await this.workOut(step.formula, def, table);
        } catch (failure) {
          if (failure instanceof StepFailure) throw failure;
          this.fail(t, 'formView.steps.messageBroken', { formula: step.formula });
        }
        await this.pressing.say(valueAsText(value));
        return;
      }
      case 'go_to_field':
        return this.goToField(def, step.field, t);
      case 'duplicate_record':
        return this.duplicate(def, t, chain);
      case 'run_macro_if': {
        if (!w.current() || !def) this.fail(t, 'formView.steps.noRecord');
        let result: Value;
        try {
          result = await this.workOut(step.when, def, table);
        } catch (failure) {
          if (failure instanceof StepFailure) throw failure;
          if (readsHiddenField(failure)) this.fail(t, 'formView.steps.testHidden');
          this.fail(t, 'formView.steps.ifBroken', { when: step.when });
        }
        const name = result.type === 'boolean' && result.value === true ? step.then : step.otherwise;
        if (name) await this.runMacroByName(table, name, t, chain);
        return;
      }
      case 'for_each_record':
        return loopOverFound(this, table, step.name, t, chain);
      default:
        return this.runViewStep(step, table, t, chain);
    }
  }

  private async setField(table: string, def: TableDef | null, ident: string, formula: string, t: Translate): Promise<void> {
    if (!this.world.current() || !def) this.fail(t, 'formView.steps.noRecord');
    const field = def.fields.find((f) => f.ident === ident);
    if (field?.read_only) this.fail(t, 'formView.steps.readOnly', { field: field.display_name });
    let value: Value;
    if (field?.field_type.kind === 'decimal' && plainNumber.test(formula.trim())) value = { type: 'decimal', value: formula.trim() };
    else {
      try {
        value = await this.workOut(formula, def, table);
      } catch (failure) {
        if (failure instanceof StepFailure) throw failure;
        this.fail(t, 'formView.steps.setBroken', { field: this.displayName(def, ident), formula });
      }
    }
    this.world.type(ident, blankToNull(value));
  }

  private async setVariable(table: string, ident: string, formula: string, t: Translate): Promise<void> {
    const variables = await this.world.variables(table);
    const variable = variables.find((v) => v.ident === ident);
    if (!variable) this.fail(t, 'variables.steps.gone');
    let value: Value;
    if (variable.field_type.kind === 'decimal' && plainNumber.test(formula.trim())) value = { type: 'decimal', value: formula.trim() };
    else {
      const def = this.world.def();
      if (!def) this.fail(t, 'variables.steps.gone');
      try {
        value = workOutFormula(formula, def, await this.inputs(table, this.world.current() ? this.world.values() : {}));
      } catch (failure) {
        if (failure instanceof StepFailure) throw failure;
        if (readsHiddenField(failure)) this.fail(t, 'variables.steps.hidden', { name: variable.name });
        this.fail(t, 'variables.steps.setBroken', { name: variable.name, formula });
      }
    }
    value = blankToNull(value);
    if (value.type !== 'null') value = coerceValue(value, variable.field_type) ?? value;
    this.world.setVariable(table, ident, value);
  }

  private async openLink(table: string, def: TableDef | null, formula: string, t: Translate): Promise<void> {
    if (!this.world.current() || !def) this.fail(t, 'formView.steps.noRecord');
    let value: Value;
    try {
      value = await this.workOut(formula, def, table);
    } catch (failure) {
      if (failure instanceof StepFailure) throw failure;
      this.fail(t, 'formView.steps.linkBroken', { formula });
    }
    const link = openableAddress(value, this.world.linkKinds());
    if (!link) {
      const text = value.type === 'text' ? value.value.trim() : '';
      if (/^velk:/i.test(text)) this.fail(t, 'formView.steps.insideLink', { text });
      this.fail(t, text !== '' ? 'formView.steps.notALink' : 'formView.steps.noLink', { text });
    }
    try {
      await this.world.openLink(link);
    } catch (failure) {
      throw new StepFailure(messageOf(failure, t));
    }
  }

  private async fillField(def: TableDef | null, ident: string, formula: string, t: Translate): Promise<void> {
    const field = def?.fields.find((f) => f.ident === ident);
    if (field?.read_only) this.fail(t, 'formView.steps.readOnly', { field: field.display_name });
    if (this.world.dirty()) this.fail(t, 'formView.steps.fillHeldEdits');
    await this.world.view.fill(ident, formula, this.displayName(def, ident), t);
  }

  private async goToField(def: TableDef | null, ident: string, t: Translate): Promise<void> {
    if (!def || !this.world.anyRecord()) this.fail(t, 'formView.steps.noRecord');
    const field = def.fields.find((f) => f.ident === ident);
    if (!field) this.fail(t, 'formView.steps.fieldHidden');
    if (field.read_only) this.fail(t, 'formView.steps.readOnly', { field: field.display_name });
    if (field.calculated || field.summarises) this.fail(t, 'formView.steps.fieldWorkedOut', { field: field.display_name });
    const formName = this.world.shownForm();
    const table = this.world.table();
    if (formName && table) {
      const form = (await this.world.forms(table, false)).find((s) => s.form.name === formName)?.form;
      if (form && !form.items.some((i) => i.item === 'field' && i.field === ident && !i.via)) {
        this.fail(t, 'formView.steps.notOnForm', { field: field.display_name, form: formName });
      }
    }
    this.pressing.focusField(ident);
    await nextFrame();
    await nextFrame();
  }

  private async duplicate(def: TableDef | null, t: Translate, chain: readonly string[]): Promise<void> {
    if (this.world.current()?.kind !== 'row' || !def) this.fail(t, 'formView.steps.noRecord');
    const values = this.world.values();
    const together = new Set(
      Array.isArray(def.unique_together) ? (def.unique_together as unknown[]).flat().filter((f): f is string => typeof f === 'string') : [],
    );
    const copied: Record<string, Value> = {};
    for (const field of def.fields) {
      const value = values[field.ident];
      if (!value || value.type === 'null') continue;
      if (field.calculated || field.summarises || field.read_only || field.unique === true || together.has(field.ident) || field.counts) continue;
      if (field.default_value?.default === 'value' && JSON.stringify(field.default_value.value) === JSON.stringify(value)) continue;
      copied[field.ident] = value;
    }
    await this.startNewRecord(t, chain, copied);
  }

  /** A new record with those values; the shown form's new-record macro then runs. */
  async startNewRecord(t: Translate, chain: readonly string[], values: Record<string, Value>): Promise<void> {
    this.world.addDraft(values);
    const table = this.world.table();
    const formName = this.world.shownForm();
    if (!table || !formName) return;
    const form = (await this.world.forms(table, false)).find((s) => s.form.name === formName)?.form;
    const name = form?.when_new?.trim() ?? '';
    if (name) await this.runTrigger(table, formName, 'new', name, t, chain);
  }

  /** A form's opening macro, once each time the person comes to the form. */
  async formOpened(table: string, form: string | null, t: Translate, chain: readonly string[]): Promise<void> {
    const key = `${table}\u0000${form ?? ''}`;
    if (this.pressing.shown === key) return;
    this.pressing.shown = key;
    if (!form) return;
    let forms = await this.world.forms(table, false);
    if (!forms.some((s) => s.form.name === form)) forms = await this.world.forms(table, true);
    const name = forms.find((s) => s.form.name === form)?.form.when_opened?.trim() ?? '';
    if (name) await this.runTrigger(table, form, 'opened', name, t, chain);
  }

  private async runTrigger(table: string, form: string, trigger: 'opened' | 'new', name: string, t: Translate, chain: readonly string[]): Promise<void> {
    if ((await this.macroSteps(table, name)) === null) {
      if (this.pressing.firstTimeGone([table, form, trigger, name].join('\u0000'))) {
        this.pressing.held = t(trigger === 'opened' ? 'formView.triggers.openedGone' : 'formView.triggers.newGone', { name });
      }
      return;
    }
    await this.runMacroByName(table, name, t, chain);
  }

  /** Called when a form or grid of a table has been shown in Browse. */
  async whenFormShown(table: string, form: string | null, t: Translate): Promise<void> {
    const key = `${table}\u0000${form ?? ''}`;
    if (this.pressing.shown === key) return;
    const opening = form ? ((await this.world.forms(table, false)).find((s) => s.form.name === form)?.form.when_opened?.trim() ?? '') : '';
    if (!opening) {
      if (!this.pressing.pressing) this.pressing.shown = key;
      return;
    }
    await this.pressing.beginPress(() => this.formOpened(table, form, t, []));
  }

  private async runViewStep(step: Step, table: string, t: Translate, chain: readonly string[]): Promise<void> {
    const v = this.world.view;
    switch (step.step) {
      case 'show_form':
        await v.showForm(table, step.form, step.form ? null : (step.grid ?? null));
        return this.formOpened(table, step.form, t, chain);
      case 'go_to_record':
        if (step.which === 'new') return this.startNewRecord(t, chain, {});
        if (!(await v.goTo(step.which))) this.fail(t, 'formView.steps.noRecord');
        return;
      case 'run_find':
        if (!(await v.runFind(table, step.name))) this.fail(t, 'formView.steps.noFind', { name: step.name });
        return;
      case 'show_all':
        return v.showAll();
      case 'sort_by':
        return v.sortBy(step.field, step.descending);
      case 'preview_report':
        return v.report('preview', step.name, null, t);
      case 'print_report':
        return v.report('print', step.name, null, t);
      case 'export_records':
        if (step.web_page) return v.report('webPage', step.web_page.report, step.web_page.path, t);
        if ((await v.exportRecords()) === 'nothing') this.fail(t, 'grid.nothingToExport');
        return;
      case 'show_related': {
        const shown = await v.showRelated(step.relationship, step.form, t);
        return this.formOpened(shown, step.form, t, chain);
      }
      case 'open_summary':
        if (!(await v.openSummary(step.name))) this.fail(t, 'formView.steps.noSummary', { name: step.name });
        return;
      case 'find_again':
        if (!v.findAgain(table)) this.hold(t, 'findAgain.none', { table: this.world.def()?.display_name ?? table });
        return;
      case 'open_table': {
        const outcome = await v.openTable(step.table, step.form, step.find, step.app ?? null);
        if (outcome === 'gone') this.fail(t, 'openTable.gone');
        if (outcome === 'noFind') this.fail(t, 'openTable.noFind', { name: step.find ?? '', table: this.world.tableName(step.table) });
        if (outcome === 'noForm') this.fail(t, 'openTable.noForm', { name: step.form ?? '', table: this.world.tableName(step.table) });
        if (outcome === 'stayed') this.hold(t, 'formView.steps.heldStayed');
        return this.formOpened(step.table, step.form, t, chain);
      }
    }
  }
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => (typeof requestAnimationFrame === 'function' ? requestAnimationFrame(() => resolve()) : setTimeout(resolve, 0)));
}
