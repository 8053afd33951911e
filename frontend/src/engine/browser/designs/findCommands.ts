// The in-browser engine's saved finds of a table: listed, saved, deleted and looked up where they are
// used, each kept by name with its time stamp.
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { FIXED_STAMP } from '../ground/state';
import { findOf } from './designShapes';
import { byName, checkNameFree, dropNamed, keptName, needsName, tableDesignRules } from './designNames';
import { renameFind } from './designRenames';
import { checkFindKept, findTestsHidden } from './hiddenDesignHold';
import { storedFind } from './variableDesigns';

export const findHandlers = {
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
} satisfies Partial<Handlers>;
