// Running a macro on every record found: asked first with the count (there is no undo for the whole run),
// each record saved as soon as its steps are done, a stopped run remembered so that it can carry on.
import type { Translate } from '../../i18n';
import { messageOf } from '../../engine/said';
import { formatWhole } from '../../values/numbers';
import { valueLocale } from '../../values/locale';
import type { StepRunner } from './runner';
import { labelField, recordLabel } from './runner';
import type { TableDef, Value } from '../../engine/protocol';
import { StepFailure, StepHeld, TestBroken, TestSaidNo } from './stops';

/** What a macro run on every record may do: change, test, save and run other such macros. */
export const loopKinds = new Set(['set_field', 'only_if', 'save_record', 'run_macro', 'run_macro_if']);

/** A record's label from its values as they stand, read only when one of its fields can name it. */
function labelBefore(def: TableDef, values: () => Record<string, Value>, id: number): string {
  const byId: Value[] = [{ type: 'integer', value: id }];
  if (!def.fields.some(labelField)) return recordLabel([], def, byId);
  const now = values();
  return recordLabel(def.fields.map((f) => now[f.ident]), def, byId);
}

function shown(n: number): string {
  return formatWhole(n, valueLocale());
}

export async function loopOverFound(runner: StepRunner, table: string, name: string, t: Translate, chain: readonly string[]): Promise<void> {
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
  const check = async (): Promise<import('../../engine/generated/commands').Step[]> => {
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
  const answer = await press.askLoop(name, ids.length, remembered ? { done: remembered.done, remaining: remembered.remaining.length, total: remembered.total } : null);
  if (answer === 'no') hold('formView.loop.cancelled', { name });
  const carrying = answer === 'resume' && remembered !== null;
  const run = carrying ? remembered!.remaining : ids;
  const start = carrying ? remembered!.done : 0;
  const total = carrying ? remembered!.total : ids.length;

  await w.macros(table, true);
  const steps = await check();
  w.view.dismissUndo();

  const n = run.length;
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
      press.loop = { name, at: handled + 1, count: n, stopping: press.loop?.stopping ?? false };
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
      // The record is named by its values before its steps ran; they are read once, and only when it has a field that names it.
      const label = def ? labelBefore(def, () => w.values(), id) : String(id);
      const before = w.view.version(id);
      let passedOver = false;
      try {
        await runner.runStepList(steps, t, [...chain, name]);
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
