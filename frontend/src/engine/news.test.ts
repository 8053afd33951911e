import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../testing/fakeHost';
import { news, newsInterval, silentAfter } from '../app/news.svelte';
import { maintenance } from '../app/maintenance.svelte';
import type { Command, News, Response } from '../wire/protocol';
import { pageHost } from './host';
import { app } from '../app/appStore.svelte';
import { schema } from '../app/schema.svelte';

let answers: ((c: Command) => Response | Promise<Response>) | null;
let sent: Command[];

function catchUp(data: News): Response {
  return { response: 'news', data };
}

beforeEach(() => {
  sent = [];
  answers = null;
  news.stop();
  news.seen = 0;
  app.reset();
  const fake = fakeHost(async (c) => {
    if (c.command === 'list_tables') return { response: 'tables', data: [] };
    if (c.command === 'describe_database')
      return { response: 'database', data: { display_name: 'Shop', format_version: 1, table_count: 0, maintenance: 'Ann', database_id: null } };
    if (!answers) throw { error: 'internal', data: { message: 'no answer' } };
    return answers(c);
  });
  sent = fake.sent;
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  news.stop();
});

describe('the news store', () => {
  it.each([
    { late: silentAfter + 1000, unanswered: true },
    { late: silentAfter - 1000, unanswered: false },
  ])('says the engine is not answering only when a catch-up waits past the wait ($late ms)', async ({ late, unanswered }) => {
    vi.useFakeTimers();
    let answer: () => void = () => {};
    answers = () => new Promise((resolve) => (answer = () => resolve(catchUp({ high: 1, notices: [], start_over: false }))));
    const checking = news.check();
    await vi.advanceTimersByTimeAsync(late);
    expect(news.unanswered).toBe(unanswered);
    answer();
    await checking;
    expect(news.unanswered).toBe(false);
  });

  it('asks catch_up every 5 seconds once started', async () => {
    vi.useFakeTimers();
    answers = () => catchUp({ high: 3, start_over: false, notices: [] });
    news.start();
    news.start();
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(newsInterval - 1);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([{ command: 'catch_up', args: { seen: 0 } }]);
    await vi.advanceTimersByTimeAsync(newsInterval);
    expect(sent.at(-1)).toEqual({ command: 'catch_up', args: { seen: 3 } });
    expect(sent).toHaveLength(2);
  });

  it('keeps going after a failed check', async () => {
    vi.useFakeTimers();
    news.start();
    await vi.advanceTimersByTimeAsync(newsInterval * 2);
    expect(news.seen).toBe(0);
    answers = () => catchUp({ high: 9, start_over: false, notices: [] });
    await vi.advanceTimersByTimeAsync(newsInterval);
    expect(news.seen).toBe(9);
  });

  it('checks on a nudge only above what was seen', async () => {
    answers = () => catchUp({ high: 5, start_over: false, notices: [] });
    news.seen = 5;
    expect(news.nudge(5)).toBeUndefined();
    await news.nudge(6);
    await news.nudge();
    expect(sent.filter((c) => c.command === 'catch_up')).toHaveLength(2);
  });

  it('asks once more after a running check for nudges that came meanwhile, from what it saw', async () => {
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const reintrospect = vi.spyOn(schema, 'reintrospect').mockResolvedValue();
    answers = async (c) => {
      const seen = (c.args as { seen: number }).seen;
      if (seen === 0) {
        await held;
        return catchUp({ high: 1, start_over: false, notices: [{ notice: 'schema_changed' }] });
      }
      return catchUp({ high: 1, start_over: false, notices: [] });
    };
    const first = news.nudge(1);
    const second = news.nudge(1);
    const third = news.nudge();
    release();
    await Promise.all([first, second, third]);
    expect(sent.map((c) => c.args)).toEqual([{ seen: 0 }, { seen: 1 }]);
    expect(reintrospect).toHaveBeenCalledOnce();
  });

  it('handles no notice of a start-over answer, and reloads instead', async () => {
    const reload = vi.spyOn(pageHost().areas.grid, 'reload');
    vi.spyOn(pageHost().areas.grid, 'table').mockReturnValue('orders');
    const busy = vi.spyOn(pageHost().areas.grid, 'markBusy');
    answers = () => catchUp({ high: 2, start_over: true, notices: [{ notice: 'record_busy', table: 'orders', id: 1, holder: 'B', yours: false }] });
    await news.check();
    expect(busy).not.toHaveBeenCalled();
    expect(reload).toHaveBeenCalled();
    expect(app.maintenanceBy).toBe('Ann');
    expect(sent.map((c) => c.command)).toEqual(['catch_up', 'list_tables', 'list_apps', 'describe_database']);
  });

  it('reloads for people_changed what a schema change reloads, and the people too', async () => {
    const calls: string[] = [];
    for (const name of ['reloadMacros', 'reloadGrids', 'reloadVariables', 'reloadMessageTables', 'reloadPeople'] as const) {
      vi.spyOn(pageHost().areas.lists, name).mockImplementation(async () => void calls.push(name));
    }
    const reintrospect = vi.spyOn(schema, 'reintrospect');
    answers = () => catchUp({ high: 1, start_over: false, notices: [{ notice: 'people_changed' }] });
    await news.check();
    expect(reintrospect).toHaveBeenCalled();
    expect(calls.sort()).toEqual(['reloadGrids', 'reloadMacros', 'reloadMessageTables', 'reloadPeople', 'reloadVariables']);
  });

  it.each([
    { notices: [{ notice: 'people_changed' as const }], start_over: false, counted: 1 },
    { notices: [], start_over: true, counted: 1 },
    { notices: [{ notice: 'schema_changed' as const }, { notice: 'row_changed' as const, table: 'people', id: 4 }], start_over: false, counted: 0 },
  ])('counts a change of what the role shows only for people changed or a start over ($counted)', async ({ notices, start_over, counted }) => {
    for (const name of ['reloadMacros', 'reloadGrids', 'reloadVariables', 'reloadMessageTables', 'reloadPeople'] as const) {
      vi.spyOn(pageHost().areas.lists, name).mockImplementation(async () => undefined);
    }
    vi.spyOn(pageHost().areas.panels, 'noticed').mockReturnValue(false);
    const before = news.sightChanges;
    answers = () => catchUp({ high: 1, start_over, notices });
    await news.check();
    expect(news.sightChanges - before).toBe(counted);
  });

  it('refreshes the grid only for rows of the table shown, unless a panel shows the record', async () => {
    vi.spyOn(pageHost().areas.grid, 'table').mockReturnValue('orders');
    const refresh = vi.spyOn(pageHost().areas.grid, 'refreshKeepingEdits');
    const marked = vi.spyOn(pageHost().areas.grid, 'markChanged');
    const departed = vi.spyOn(pageHost().areas.grid, 'markDeparted');
    const noticed = vi.spyOn(pageHost().areas.panels, 'noticed').mockReturnValue(false);
    answers = () => catchUp({ high: 1, start_over: false, notices: [{ notice: 'row_changed', table: 'people', id: 4 }] });
    await news.check();
    expect(refresh).not.toHaveBeenCalled();
    noticed.mockReturnValue(true);
    await news.check();
    expect(refresh).toHaveBeenCalledTimes(1);
    answers = () =>
      catchUp({
        high: 3,
        start_over: false,
        notices: [
          { notice: 'row_changed', table: 'orders', id: 7 },
          { notice: 'row_deleted', table: 'orders', id: 8 },
        ],
      });
    noticed.mockReturnValue(false);
    await news.check();
    expect(refresh).toHaveBeenCalledTimes(2);
    expect(marked).toHaveBeenCalledWith([7]);
    expect(departed).toHaveBeenCalledWith([8]);
  });

  it('follows maintenance and renames', async () => {
    app.report = { display_name: 'Old' } as never;
    answers = () =>
      catchUp({
        high: 4,
        start_over: false,
        notices: [
          { notice: 'maintenance_on', holder: 'Bo' },
          { notice: 'database_renamed', display_name: 'New' },
        ],
      });
    await news.check();
    expect(app.maintenanceBy).toBe('Bo');
    expect(app.databaseName).toBe('New');
    answers = () => catchUp({ high: 5, start_over: false, notices: [{ notice: 'maintenance_off' }] });
    await news.check();
    expect(app.maintenanceBy).toBeNull();
  });

  it('follows a restore waiting at the host and its withdrawal, and learns one afresh from the database', async () => {
    answers = () => catchUp({ high: 6, start_over: false, notices: [{ notice: 'restore_waiting', moment: '2026-03-02 09:30:00' }] });
    await news.check();
    expect(app.restoreWaiting).toBe('2026-03-02 09:30:00');
    answers = () => catchUp({ high: 7, start_over: false, notices: [{ notice: 'restore_withdrawn' }] });
    await news.check();
    expect(app.restoreWaiting).toBeNull();
    // A page that lands after the staging, or after the host restarted from it, reads it from the database.
    app.heard({
      display_name: 'Shop',
      format_version: 1,
      table_count: 0,
      maintenance: null,
      database_id: null,
      restore_waiting: '',
      restored_to: '2026-03-01 18:00:00',
    });
    expect(app.restoreWaiting).toBe('');
    expect(app.restoredAtHost).toBe('2026-03-01 18:00:00');
    app.acknowledgeRestoredAtHost();
    expect(app.restoredAtHost).toBeNull();
  });

  it('tells a second restore after the person took note of the first, and only once each', async () => {
    const info = (restore_waiting: string | null, restored_to: string | null) => ({
      display_name: 'Shop',
      format_version: 1,
      table_count: 0,
      maintenance: null,
      database_id: null,
      restore_waiting,
      restored_to,
    });
    app.heard(info(null, '2026-03-01 18:00:00'));
    app.acknowledgeRestoredAtHost();
    // Heard again and again on an ordinary day: the first stays taken note of.
    app.heard(info(null, '2026-03-01 18:00:00'));
    expect(app.restoredAtHost).toBeNull();
    // A second is staged, then withdrawn: nothing new took effect.
    app.heard(info('2026-03-05 08:00:00', '2026-03-01 18:00:00'));
    expect(app.restoredAtHost).toBeNull();
    app.heard(info(null, '2026-03-01 18:00:00'));
    expect(app.restoredAtHost).toBeNull();
    // Staged again, and the host restarts from it.
    app.heard(info('2026-03-05 08:00:00', '2026-03-01 18:00:00'));
    app.heard(info(null, '2026-03-05 08:00:00'));
    expect(app.restoredAtHost).toBe('2026-03-05 08:00:00');
    app.acknowledgeRestoredAtHost();
    app.heard(info(null, '2026-03-05 08:00:00'));
    expect(app.restoredAtHost).toBeNull();
    // The same backup put back twice: the moment is the one that was waiting.
    app.heard(info('2026-03-05 08:00:00', '2026-03-05 08:00:00'));
    expect(app.restoredAtHost).toBeNull();
    app.heard(info(null, '2026-03-05 08:00:00'));
    expect(app.restoredAtHost).toBe('2026-03-05 08:00:00');
  });

  it('restarts from the current number without handling notices', async () => {
    news.seen = 40;
    answers = () => catchUp({ high: 12n ** 20n, start_over: false, notices: [{ notice: 'maintenance_off' }] });
    app.maintenanceBy = 'X';
    await news.restart();
    expect(news.seen).toBe(12n ** 20n);
    expect(app.maintenanceBy).toBe('X');
  });
});

describe('the maintenance store', () => {
  it('keeps the blocking names and leaves the holder when the close did not happen', async () => {
    app.maintenanceBy = null;
    answers = () => ({ response: 'maintenance', data: { on: false, holder: null, blocking: ['Ann', 'Bo'] } });
    await maintenance.close(false);
    expect(maintenance.blocking).toEqual(['Ann', 'Bo']);
    expect(app.maintenanceBy).toBeNull();
    answers = () => ({ response: 'maintenance', data: { on: true, holder: 'Me', blocking: [] } });
    await maintenance.close(true);
    expect(sent.at(-1)).toEqual({ command: 'enter_maintenance', args: { force: true } });
    expect(app.maintenanceBy).toBe('Me');
  });

  it('shows a refused reopen as its problem', async () => {
    answers = () => {
      throw { error: 'denied', data: { action: 'reopen', said: null } };
    };
    await maintenance.reopen();
    expect(maintenance.problem).toBe('You are not allowed to reopen.');
    expect(maintenance.closing).toBe(false);
  });
});
