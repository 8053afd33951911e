// The in-browser engine's macros of a table: checked against what the saver's role sees, the table's
// fields and variables, the chains of macros they run and the forms that run them, then kept by name.
import type { Step } from '../../../wire/generated/commands';
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { tableWithVariables } from '../../olderComputers';
import { plainCopy } from '../value/plainCopy';
import { macroOf } from './designShapes';
import { byAsciiName, checkNameFree, dropNamed, keepNamed, keptName, needsName, sameIgnoringAsciiCase, tableDesignRules } from './designNames';
import { renameMacro, renameMacroInSteps } from './designRenames';
import { checkStepSight } from './designSight';
import { buttonLists, chainFrom, checkFormOwnMacros, checkLeavingLast, checkLoops, checkMacroKey, refuseChain } from './macroChecks';
import { checkStepsOwnFields } from './ownFieldSight';
import { checkMacroKept } from './hiddenDesignHold';
import { checkStepDesigns, checkStepsOnTable } from './stepChecks';
import { innermostStep } from './variableUse';
import { storedSteps } from './variableDesigns';

export const macroHandlers = {
  list_macros: (e, a) =>
    answer(
      'macros',
      byAsciiName(e.table(a.table).macros).map((s) => ({ macro: s.design, created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_macro: (e, a) => {
    const t = e.table(a.table);
    for (const name of [a.macro.name, a.rename_from]) if (name != null) checkMacroKept(e, t.def.ident, name);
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
    checkMacroKept(e, a.table, a.name);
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
} satisfies Partial<Handlers>;
