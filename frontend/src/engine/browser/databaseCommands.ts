// The in-browser engine's commands of the database as a whole (a ping, its description, its name, its sharing
// on opening), its list of tables and a table's description, and the engine's own state: the news, the
// maintenance hold and a desk's request, which only a sharing host knows. The engine on a file answers the same
// kinds beside its registry of handlers (core/engine/handlers/handler_table.cpp), as this one's registry sits
// beside it in browserEngine.ts.
import type { Notice } from '../../wire/generated/commands';
import { answer, done, type CallerNews, type EngineCore } from './ground/engineCore';
import type { Handlers } from './ground/handlerTypes';
import { releaseLocks } from './ground/lockRelease';
import { DATABASE_ID, lockKey } from './ground/state';
import { collator } from './value/cellValues';
import { conflict, invalid, refuse, said } from './value/refusals';

/**
 * A record's news (changed, held or freed) is told only when the record exists now and the person's role
 * lets them see it, as the host tells it: a filter that keeps a record from them keeps its id too.
 */
function recordInSight(e: EngineCore, n: Notice): boolean {
  const deleted = n.notice === 'row_deleted';
  if (!e.asUser || (!deleted && n.notice !== 'row_changed' && n.notice !== 'record_busy' && n.notice !== 'record_freed')) return true;
  const t = e.state.tables.get(n.table);
  if (!t) return false;
  const test = e.recordTest(t);
  if (!test) return true;
  // A deleted record is judged by the copy kept of it, as the host judges it by its last values: the
  // news of a record the role kept from the person would tell them it had been there.
  const row = deleted ? e.state.bin.get(lockKey(n.table, Number(n.id))) : t.rows.find((r) => r.id === n.id);
  return row !== undefined && test(row);
}

/**
 * Whether the person may hear a notice: of a table their role reads, of a record in their sight, and not of an
 * update that wrote only fields their role hides.
 */
function hears(e: EngineCore, entry: { notice: Notice; written?: string[] }): boolean {
  const n = entry.notice;
  if ('table' in n && typeof n.table === 'string' && !e.rights(n.table).read) return false;
  if (n.notice === 'row_changed' && entry.written?.length) {
    const hidden = e.hiddenFields(n.table);
    if (entry.written.every((f) => hidden.has(f))) return false;
  }
  return recordInSight(e, n);
}

/**
 * The account's news with every notice since it last asked judged, each once, as the host judges it
 * (core/engine/sight/news_sight.cpp): its mark moves by one for each notice it may hear, so it never counts
 * what is withheld, and a notice no longer kept unjudged raises the floor past it.
 */
function judgedNews(e: EngineCore): CallerNews {
  const s = e.state;
  const oldest = s.news[0]?.seq ?? s.told + 1;
  const account = e.options.account ?? 0;
  let told = e.callerNews.get(account);
  if (!told || told.judgedThrough > s.told) {
    told = { judgedThrough: oldest - 1, mark: oldest - 1, floor: oldest - 1, heard: [] };
    e.callerNews.set(account, told);
  }
  if (told.judgedThrough + 1 < oldest) {
    told.mark += oldest - 1 - told.judgedThrough;
    told.judgedThrough = oldest - 1;
    told.floor = told.mark;
  }
  for (const n of s.news) {
    if (n.seq <= told.judgedThrough) continue;
    told.judgedThrough = n.seq;
    if (!hears(e, n)) continue;
    told.mark += 1;
    told.heard.push([n.seq, told.mark]);
  }
  while (told.heard.length > 0 && told.heard[0]![0] < oldest) {
    told.floor = Math.max(told.floor, told.heard[0]![1]);
    told.heard.shift();
  }
  return told;
}

export const databaseHandlers = {
  ping: (_e, a) => answer('pong', { token: a.token }),
  describe_database: (e) =>
    answer('database', {
      display_name: e.state.displayName,
      format_version: 2,
      table_count: e.state.tables.size,
      maintenance: e.state.maintenance?.holder ?? null,
      database_id: DATABASE_ID,
      ...(e.state.shareOnOpen ? { share_on_open: true } : {}),
    }),
  rename_database: (e, a) => {
    const name = a.display_name.trim();
    if (name === '') refuse(invalid('a database needs a name', said('schema.databaseNeedsName')));
    e.state.displayName = name;
    e.publish({ notice: 'database_renamed', display_name: name });
    return done();
  },
  set_share_on_open: (e, a) => {
    e.state.shareOnOpen = a.on;
    return done();
  },
  list_tables: (e) =>
    answer(
      'tables',
      // Every table is listed, as the host lists them; one the role cannot read is refused when opened.
      [...e.state.tables.values()]
        .sort((x, y) => collator.compare(x.def.display_name, y.def.display_name))
        .map((t) => ({ ident: t.def.ident, display_name: t.def.display_name, field_count: t.def.fields.length, folder: t.folder })),
    ),
  describe_table: (e, a) => {
    // Asked for itself, a table's definition says whether the person's role narrows its records.
    const def = e.visibleDef(e.table(a.table));
    return answer('table', { ...def, rights: { ...def.rights, narrowed: def.rights.narrowed ?? false } });
  },
  catch_up: (e, a) => {
    const seen = Number(a.seen);
    const s = e.state;
    if (!e.asUser) {
      const oldest = s.news[0]?.seq ?? s.told + 1;
      if (seen > s.told || seen + 1 < oldest) return answer('news', { high: s.told, start_over: true, notices: [] });
      return answer('news', { high: s.told, start_over: false, notices: s.news.filter((n) => n.seq > seen).map((n) => n.notice) });
    }
    // A person signed in as a user resumes from a mark of their own, which moves only for what they may hear.
    const told = judgedNews(e);
    if (seen > told.mark || seen < told.floor) return answer('news', { high: told.mark, start_over: true, notices: [] });
    const bySeq = new Map(s.news.map((n) => [n.seq, n.notice]));
    return answer('news', {
      high: told.mark,
      start_over: false,
      notices: told.heard.filter(([, mark]) => mark > seen).flatMap(([seq]) => (bySeq.has(seq) ? [bySeq.get(seq)!] : [])),
    });
  },
  enter_maintenance: (e, a) => {
    const s = e.state;
    if (s.maintenance && !s.maintenance.mine) {
      const holder = s.maintenance.holder;
      refuse(conflict(`the database is already closed for maintenance by ${holder}`, said('maintenance.alreadyClosed', { holder })));
    }
    if (s.maintenance?.mine) return answer('maintenance', { on: true, holder: s.author, blocking: [] });
    if (s.foreignLocks.size > 0 && !a.force) {
      const blocking = [...new Set(s.foreignLocks.values())].sort();
      return answer('maintenance', { on: false, holder: null, blocking });
    }
    releaseLocks(e);
    s.maintenance = { holder: s.author, mine: true };
    e.publish({ notice: 'maintenance_on', holder: s.author });
    return answer('maintenance', { on: true, holder: s.author, blocking: [] });
  },
  leave_maintenance: (e) => {
    if (e.state.maintenance) {
      e.state.maintenance = null;
      e.publish({ notice: 'maintenance_off' });
    }
    return answer('maintenance', { on: false, holder: null, blocking: [] });
  },
  // Only a sharing host holds a desk's requests; this engine knows none of them.
  request_state: () => answer('request_state', { progress: 'unknown', answer: null }),
} satisfies Partial<Handlers>;
