// A stand-in back end for browser tests of the page alone: the WebKit message handler that the
// window would give the page, answering the named commands from a small in-memory state.

/** The script to run in the page before it starts; `state` is serialised into it. */
export function standInScript(state) {
  return `(() => {
    const state = ${JSON.stringify(state)};
    const done = (data) => JSON.stringify(data === undefined ? { response: 'done' } : data);
    const engine = (command) => {
      switch (command.command) {
        case 'list_tables':
          if (!state.report) throw { error: 'invalid', data: { message: 'no database is open', said: { key: 'file.nothingOpen', params: {} } } };
          return done({ response: 'tables', data: state.tables });
        case 'describe_database':
          return done({ response: 'database', data: { display_name: state.report?.display_name ?? '', format_version: 19, table_count: state.tables.length, maintenance: null, database_id: null } });
        case 'catch_up':
          return done({ response: 'news', data: { high: 0, start_over: false, notices: [] } });
        case 'list_apps':
          if (!state.apps) throw { error: 'internal', data: { message: 'not in this stand-in: list_apps' } };
          return done({ response: 'apps', data: state.apps });
        case 'rename_database':
          state.report.display_name = command.args.display_name;
          return done();
        default:
          throw { error: 'internal', data: { message: 'not in this stand-in: ' + command.command } };
      }
    };
    const commands = {
      execute: (a) => engine(a.command),
      open_report: () => state.report,
      start_notice: () => ({}),
      connection_status: () => null,
      recent_databases: () => state.recent,
      take_arrivals: () => ({ links: [], files: [], new_databases: [] }),
      update_keeper: () => null,
      check_for_update: () => null,
      app_version: () => '1.7.5',
      link_kinds: () => ({ built_in: ['https', 'http', 'mailto', 'tel', 'file', 'velk'], added: [], never: ['javascript', 'data'], ignored: [] }),
      backup_status: () => state.backups,
      choose_database_to_create: (a) => '/home/ann/Documents/' + a.suggested,
      create_database: (a) => {
        state.report = { database: a.path, display_name: a.displayName, created: true, restore: null, backups: '', off_machine: null, off_machine_error: null, backups_running: true, database_id: 'f'.repeat(32) };
        state.tables = [];
        state.recent.unshift({ path: a.path, display_name: a.displayName, last_opened: '2026-03-09 10:00:00', exists: true, database_id: 'f'.repeat(32), set_aside: false });
        return state.report;
      },
    };
    window.__standInCalls = [];
    window.__velkShell = { invoke: async (name, args) => {
      window.__standInCalls.push(name);
      const answer = commands[name];
      if (!answer) return null;
      return answer(args);
    } };
  })();`;
}
