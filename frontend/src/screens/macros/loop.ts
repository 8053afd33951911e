// Running a macro on every record found: asked first with the count (there is no undo for the whole run),
// each record saved as soon as its steps are done, a stopped run remembered so that it can carry on.
import type { Translate } from '../../i18n';
import { messageOf } from '../../engine/said';
import { formatWhole } from '../../values/numbers';
import { numbersLocale } from '../../values/locale';
import type { SavedMacro, Step } from '../../wire/generated/commands';
import type { RunWorld } from './runWorld';
import type { PressingStore } from './pressing.svelte';
import { labelField, recordLabel } from './recordLabel';
import type { TableDef, Value } from '../../wire/protocol';
import { StepFailure, StepHeld, TestBroken, TestSaidNo } from './stops';

/** What a loop asks of the runner that meets it: the macro's steps, and running them on each record. */
export interface LoopRunner {
  readonly world: RunWorld;
  readonly pressing: PressingStore;
  macroSteps(table: string, name: string): Promise<Step[] | null>;
  expandMacros(steps: readonly Step[], macros: readonly SavedMacro[]): Step[];
  runStepList(steps: readonly Step[], t: Translate, chain: readonly string[]): Promise<void>;
}

/** What a macro run on every record may do: change, test, save and run other such macros. */
export const loopKinds = new Set(['set_field', 'only_if', 'save_record', 'run_macro', 'run_macro_if']);

/**
 * Names the records of one run as the steps name a record, from the fields of the table that can name one
 * (looked for once a run); the values are asked for only when there is such a field.
 */
function recordNamer(def: TableDef | null): (values: () => Record<string, Value>, id: number) => string {
  if (!def) return (_values, id) => String(id);
  const naming: TableDef = { ...def, fields: def.fields.filter(labelField) };
  return (values, id) => {
    const byId: Value[] = [{ type: 'integer', value: id }];
    if (naming.fields.length === 0) return recordLabel([], naming, byId);
    const now = values();
    return recordLabel(
      naming.fields.map((f) => now[f.ident]),
      naming,
      byId,
    );
  };
}

/** How long a frame of the screen lasts, in milliseconds. */
const frameTime = 1000 / 60;

function shown(n: number): string {
  return formatWhole(n, numbersLocale());
}

export async function loopOverFound(runner: LoopRunner, table: string, name: string, t: Translate, chain: readonly string[]): Promise<void> {
  const w = runner.world;
  const press = runner.pressing;
  const fail = (key: string, params = {}): never => {
    throw new StepFailure(t(key, params));
  };
  const hold = (key: string, params = {}): never => {
    throw new StepHeld(t(key, params));
  };
  if (w.dirty()) fail('formView.loop.heldEdits');
  if (chain.includes(name)) fail('formView.steps.macroLoop', { name });
  const def = w.def();
  if (def && !w.view.mayUpdate()) fail('host.denied', { action: t('engine.denied.changeRecords', { table: def.display_name }) });

  // The macro and every macro it runs may hold only steps that stay on the record; a macro changed since it
  // was saved so that it no longer does is refused before anything runs.
  const check = async (): Promise<import('../../wire/generated/commands').Step[]> => {
    const steps = await runner.macroSteps(table, name);
    if (steps === null) fail('formView.steps.noMacro', { name });
    const macros = await w.macros(table, false);
    const all = runner.expandMacros(steps!, macros);
    if (all.some((s) => !loopKinds.has(s.step))) fail('formView.loop.cannotRun', { name });
    return steps!;
  };
  await check();

  let ids: number[];
  try {
    ids = await w.view.foundIds();
  } catch (failure) {
    throw new StepFailure(messageOf(failure, t));
  }
  if (ids.length === 0) hold('formView.loop.none', { name });

  const key = JSON.stringify([table, name, w.view.findAndSort()]);
  let remembered = press.rememberedRun(key);
  if (remembered) {
    const still = new Set(ids);
    const remaining = remembered.remaining.filter((id) => still.has(id));
    if (remaining.length === 0) {
      press.forgetRun(key);
      remembered = null;
    } else remembered = { ...remembered, remaining };
  }
  const answer = await press.askLoop(
    name,
    ids.length,
    remembered ? { done: remembered.done, remaining: remembered.remaining.length, total: remembered.total } : null,
  );
  if (answer === 'no') hold('formView.loop.cancelled', { name });
  const carrying = answer === 'resume' && remembered !== null;
  const run = carrying ? remembered!.remaining : ids;
  const start = carrying ? remembered!.done : 0;
  const total = carrying ? remembered!.total : ids.length;

  await w.macros(table, true);
  const steps = await check();
  w.view.dismissUndo();

  const n = run.length;
  const nameOf = recordNamer(def);
  const inside = [...chain, name];
  // The progress strip follows the run at most once a frame. Each change of the pressing store is a round
  // of the page's updates; over records the engine answers quickly those rounds cost more than the records.
  let progressShown = -Infinity;
  const progress = (at: number) => {
    const now = performance.now();
    if (now - progressShown < frameTime) return;
    progressShown = now;
    press.loop = { name, at, count: n, stopping: press.loop?.stopping ?? false };
  };
  let leaving = false;
  const end = w.view.beginRun(() => {
    leaving = true;
    press.stopLoop();
  });
  press.loop = { name, at: 0, count: n, stopping: false };
  let handled = 0;
  let changed = 0;
  let passed = 0;
  let gone = 0;
  let stoppedAt: number | null = null;
  const outcome = () =>
    [
      t('formView.loop.changed', { count: changed, n: shown(changed) }),
      ...(passed > 0 ? [t('formView.loop.passedOver', { count: passed, n: shown(passed) })] : []),
      ...(gone > 0 ? [t('formView.loop.gone', { count: gone, n: shown(gone) })] : []),
    ].join(t('host.listSeparator'));
  const stopHere = (key: 'formView.loop.broke' | 'formView.loop.refused', record: string, reason: string, note = false): never => {
    const params = { count: handled, done: shown(handled), total: shown(n), name, record, reason };
    throw note ? new StepHeld(t(key, params)) : new StepFailure(t(key, params));
  };
  try {
    for (const id of run) {
      if (press.loop?.stopping || leaving || w.table() !== table) {
        if (leaving) press.stoppedByLeaving(table);
        hold('formView.loop.stoppedByYou', { count: handled, done: shown(handled), total: shown(n), name, outcome: outcome() });
      }
      progress(handled + 1);
      const found = await w.view.visit(id);
      if (leaving || w.table() !== table) {
        press.stoppedByLeaving(table);
        hold('formView.loop.stoppedByYou', { count: handled, done: shown(handled), total: shown(n), name, outcome: outcome() });
      }
      if (!found) {
        const failure = w.view.gridError();
        if (failure) {
          stoppedAt = id;
          stopHere('formView.loop.broke', String(id), messageOf(failure, t));
        }
        gone++;
        handled++;
        continue;
      }
      // The record is named by its values before its steps ran. Nothing is unsaved when a record is visited
      // (held edits refuse the run, and each record is saved or let go before the next), so the values as
      // read are the values as they stand, and reading them leaves the unsaved changes' store untouched.
      const label = nameOf(() => w.view.readValues(), id);
      const before = w.view.version(id);
      let passedOver = false;
      try {
        await runner.runStepList(steps, t, inside);
      } catch (stop) {
        if (stop instanceof TestSaidNo) {
          passedOver = true;
          w.view.letGo();
        } else {
          stoppedAt = id;
          const reason = stop instanceof TestBroken ? stop.broken : stop instanceof StepFailure || stop instanceof StepHeld ? stop.message : messageOf(stop, t);
          stopHere('formView.loop.broke', label, reason);
        }
      }
      if (!passedOver && w.dirty()) {
        let saved: boolean;
        try {
          saved = await w.save();
        } catch (failure) {
          stoppedAt = id;
          stopHere('formView.loop.refused', label, messageOf(failure, t));
        }
        if (!saved!) {
          stoppedAt = id;
          stopHere('formView.loop.broke', label, t('formView.steps.heldNotSaved'), true);
        }
      }
      await w.view.settled();
      if (passedOver) passed++;
      else if (w.view.version(id) !== before) changed++;
      handled++;
    }
    press.forgetRun(key);
  } catch (stop) {
    if (handled < n && start + handled > 0) press.rememberRun(key, { remaining: run.slice(handled), done: start + handled, total });
    else if (handled === 0 && start === 0) press.forgetRun(key);
    throw stop;
  } finally {
    press.loop = null;
    await w.view.endVisits(stoppedAt);
    end();
  }
  press.sayRan(t(carrying ? 'formView.loop.doneCarriedOn' : 'formView.loop.done', { count: n, total: shown(n), name, outcome: outcome() }));
}
