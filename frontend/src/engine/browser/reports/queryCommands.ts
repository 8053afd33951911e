// The in-browser engine's query commands: queries kept by name, run into their table of figures,
// found where a form's button opens them, and pinned to the home screen.
import { answer, done } from '../ground/engineCore';
import type { Handlers } from '../ground/handlerTypes';
import { invalid, refuse, said } from '../value/refusals';
import { asciiOrder, databaseDesignRules, dropNamed, keepNamed, keptName, needsName } from '../designs/designNames';
import { renameQuery } from '../designs/designRenames';
import { queryOf } from '../designs/designShapes';
import { designInSight, pinsInSight } from '../designs/designSight';
import { checkQueryKept } from '../designs/hiddenDesignHold';
import { checkQuery, runQuery } from './reportRun';

export const queryHandlers = {
  list_queries: (e) =>
    answer(
      'queries',
      [...e.state.queries.entries()]
        .sort(([a], [b]) => asciiOrder(a, b))
        .filter(([, s]) => designInSight(e, s.design.table))
        .map(([name, s]) => ({ name, query: queryOf(s.design), created_at: s.created_at, updated_at: s.updated_at })),
    ),
  save_query: (e, a) => {
    checkQueryKept(e, a.name, a.query);
    if (a.rename_from) checkQueryKept(e, a.rename_from, null);
    const name = needsName(a.name, 'a query needs a name', 'design.queryNeedsName');
    checkQuery(a.query, e.table(a.query.table).def);
    const rules = databaseDesignRules('query');
    const from = keptName(e.state.queries.keys(), a.rename_from, rules);
    keepNamed(e.state.queries, name, from, a.query, rules);
    if (from !== null && from !== name) renameQuery(e, from, name);
    return done();
  },
  delete_query: (e, a) => {
    checkQueryKept(e, a.name, null);
    dropNamed(e.state.queries, a.name);
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return done();
  },
  query_usage: (e, a) => {
    const forms = [...e.state.tables.values()]
      .filter((t) => designInSight(e, t.def.ident))
      .flatMap((t) =>
        [...t.forms.values()]
          .filter((f) => JSON.stringify(f.design).includes(`"open_summary","name":"${a.name}"`))
          .map((f) => ({ form: f.design.name, table: t.def.ident })),
      );
    return answer('query_usage', { forms });
  },
  run_query: (e, a) => answer('tabulated', runQuery(e, a.query)),
  pin_query: (e, a) => {
    if (!e.state.queries.has(a.name)) refuse(invalid(`there is no saved query called '${a.name}' to pin`, said('design.noQueryToPin', { name: a.name })));
    if (!e.state.pins.queries.includes(a.name)) e.state.pins.queries.push(a.name);
    return answer('pins', pinsInSight(e));
  },
  unpin_query: (e, a) => {
    e.state.pins.queries = e.state.pins.queries.filter((p) => p !== a.name);
    return answer('pins', pinsInSight(e));
  },
} satisfies Partial<Handlers>;
