import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, screen, fireEvent, waitFor } from '@testing-library/svelte';
import type { RestorePoint, StagedRestore } from '../../wire/protocol';
import type { RestoreAdapter } from '../../engine/host';
import { translateIn, type Translate } from '../../i18n';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { browserRestore, samplePoints } from './browserRestore';
import { offMachineGivenUpAfter, offMachineSlowAfter, RestoreStore, withOffMachine } from './restore.svelte';
import { failureText, formatSize, groupPointsByDay, offsetLabel, pendingSource, pointDayLabel, pointTimeLabel } from './restoreWords';
import RestoreDetail from './RestoreDetail.svelte';
import RestorePicker from './RestorePicker.svelte';

const en: Translate = (key, params) => translateIn('en', key, params);

function point(stamp: string, days_ago: number, extra: Partial<RestorePoint> = {}): RestorePoint {
  const m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})$/.exec(stamp)!;
  return {
    stamp,
    at: { year: +m[1]!, month: +m[2]!, day: +m[3]!, hour: +m[4]!, minute: +m[5]!, second: +m[6]!, offset_minutes: 60 },
    days_ago,
    bytes: 1000,
    on_this_computer: `/b/Shop ${stamp}.vlk`,
    off_machine: null,
    ...extra,
  };
}

afterEach(() => resetHost());

describe('restore points in words', () => {
  it('groups the points by day, newest first, naming today and yesterday', () => {
    const points = [point('20261216-093000', 0), point('20261216-090000', 0), point('20261215-170000', 1), point('20261210-120000', 6)];
    const groups = groupPointsByDay(points, en, 'en');
    expect(groups.map((g) => [g.name, g.points.length])).toEqual([
      ['Today', 2],
      ['Yesterday', 1],
      ['Thursday, December 10', 1],
    ]);
  });

  it('tells last year’s 31 December seen on 1 January as Yesterday, and a point eight days old with the year only across a year', () => {
    expect(pointDayLabel(point('20251231-120000', 1), en, 'en')).toBe('Yesterday');
    expect(pointDayLabel(point('20261208-120000', 8), en, 'en')).toBe('December 8');
    expect(pointDayLabel(point('20251228-120000', 8), en, 'en')).toBe('December 28, 2025');
  });

  it.each([
    [999, '999 B'],
    [1500, '1.5 kB'],
    [250_000_000, '250 MB'],
  ])('shows %i bytes as %s', (bytes, shown) => {
    expect(formatSize(bytes, 'en')).toBe(shown);
  });

  it('finds the point of a waiting restore in its source, a fetched copy too, else says when it was staged', () => {
    const points = [point('20261216-093000', 0), point('20261214-110000', 2)];
    const fetched = { pending: '/p', replaced: '/r', source: '/b/.fetched Shop 20261214-110000.vlk', staged_at: '20261216-100000' };
    expect(pendingSource(fetched, points, en, 'en')).toMatch(/^Monday, December 14 at 11:00/);
    expect(pendingSource({ ...fetched, source: '/elsewhere.vlk' }, points, en, 'en')).toBe('20261216-100000');
  });

  it('shows a failure as a text, an error by its message, anything else as text', () => {
    expect(failureText('no database is open')).toBe('no database is open');
    expect(failureText(new Error('gone'))).toBe('gone');
    expect(failureText(42)).toBe('42');
  });
});

describe('the restore store', () => {
  it('drops a slow examination of an earlier choice', async () => {
    let release: (value: StagedRestore) => void = () => {};
    const sample = browserRestore();
    const points = samplePoints(new Date());
    const api: RestoreAdapter = {
      ...sample,
      examine: (stamp) => (stamp === points[0]!.stamp ? new Promise((r) => (release = r)) : sample.examine(stamp)),
    };
    const store = new RestoreStore(() => api);
    const first = store.choose(points[0]!.stamp);
    await store.choose(points[1]!.stamp);
    release(await sample.examine(points[0]!.stamp));
    await first;
    expect(store.chosen?.point.stamp).toBe(points[1]!.stamp);
    expect(store.examining).toBe(false);
  });

  it('stages only a restorable choice, shows the waiting restore at once, and cancelling reads the list again', async () => {
    const sample = browserRestore();
    const points = samplePoints(new Date());
    let listed = 0;
    const store = new RestoreStore(() => ({ ...sample, list: () => ((listed += 1), sample.list()) }));
    await store.refresh();
    await store.choose(points[5]!.stamp);
    expect(store.chosen?.can_restore).toBe(false);
    expect(await store.stage()).toBe(false);
    await store.choose(points[2]!.stamp);
    expect(await store.stage()).toBe(true);
    expect(store.pending?.staged_at).toBe(points[2]!.stamp);
    expect(listed).toBe(1);
    await store.cancelPending();
    expect(store.pending).toBeNull();
    expect(listed).toBe(2);
  });

  describe('the copies kept off this machine, asked for apart', () => {
    const store = 'the bucket ‘b’ on s3.example.com';
    const here = [point('20261216-093000', 0), point('20261215-170000', 1)];
    const local = { points: here, off_machine: store, off_machine_error: null, pending: null };
    const offPoint = (stamp: string, days: number) => point(stamp, days, { on_this_computer: null, off_machine: `k/${stamp}.vlk` });
    /** A program whose store answers when `answer` is called, or fails with `refuse`. */
    function program() {
      let answer: (points: RestorePoint[]) => void = () => {};
      let refuse: (why: string) => void = () => {};
      const api: RestoreAdapter = {
        ...browserRestore(),
        list: async () => local,
        listOffMachine: () =>
          new Promise((resolve, reject) => {
            answer = (points) => resolve({ points, off_machine: store, off_machine_error: null, pending: null });
            refuse = reject;
          }),
      };
      return { api, answer: (p: RestorePoint[]) => answer(p), refuse: (w: string) => refuse(w) };
    }
    afterEach(() => vi.useRealTimers());

    it('shows the copies here at once, says a slow store is slow, and puts its copies in when they come', async () => {
      vi.useFakeTimers();
      const p = program();
      const restore = new RestoreStore(() => p.api);
      await restore.refresh();
      expect(restore.points.map((x) => x.stamp)).toEqual(['20261216-093000', '20261215-170000']);
      expect([restore.loading, restore.offMachineAsking, restore.offMachineSlow]).toEqual([false, true, false]);
      await vi.advanceTimersByTimeAsync(offMachineSlowAfter);
      expect(restore.offMachineSlow).toBe(true);
      p.answer([offPoint('20261215-170000', 1), offPoint('20261214-110000', 2)]);
      await restore.offMachineListed;
      expect(restore.points.map((x) => [x.stamp, x.on_this_computer !== null, x.off_machine !== null])).toEqual([
        ['20261216-093000', true, false],
        ['20261215-170000', true, true],
        ['20261214-110000', false, true],
      ]);
      expect([restore.offMachineAsking, restore.offMachineSlow, restore.listIncomplete]).toEqual([false, false, false]);
    });

    it.each([
      [
        'never answers',
        (_: ReturnType<typeof program>) => vi.advanceTimersByTimeAsync(offMachineGivenUpAfter),
        `no answer came from ${store} within 30 seconds.`,
      ],
      ['refuses', async (p: ReturnType<typeof program>) => p.refuse('403 from listing the bucket: AccessDenied'), '403 from listing the bucket: AccessDenied'],
    ])('keeps the copies here and says so when the store %s', async (_, happen, said) => {
      vi.useFakeTimers();
      const p = program();
      const restore = new RestoreStore(() => p.api);
      await restore.refresh();
      await happen(p);
      await restore.offMachineListed;
      expect(restore.points).toHaveLength(2);
      expect([restore.listIncomplete, restore.list?.off_machine_error, restore.offMachineAsking]).toEqual([true, said, false]);
      // An answer after the list gave up on it changes nothing.
      p.answer([offPoint('20261214-110000', 2)]);
      await vi.advanceTimersByTimeAsync(10);
      expect(restore.points).toHaveLength(2);
    });

    it('merges by stamp, newest first', () => {
      const merged = withOffMachine(local, {
        points: [offPoint('20261217-080000', 0), offPoint('20261216-093000', 0)],
        off_machine: store,
        off_machine_error: null,
        pending: null,
      });
      expect(merged.points.map((x) => [x.stamp, x.on_this_computer !== null, x.off_machine])).toEqual([
        ['20261217-080000', false, 'k/20261217-080000.vlk'],
        ['20261216-093000', true, 'k/20261216-093000.vlk'],
        ['20261215-170000', true, null],
      ]);
      expect(local.points[0]!.off_machine).toBeNull();
    });
  });

  it('keeps the failure text of each call and ends loading, examining and staging', async () => {
    const points = samplePoints(new Date());
    const store = new RestoreStore(() => browserRestore({ fail: { list: 'the folder cannot be read', examine: 'damaged', stage: 'no room' } }));
    await store.refresh();
    expect([store.error, store.loading]).toEqual(['the folder cannot be read', false]);
    await store.choose(points[0]!.stamp);
    expect([store.error, store.examining]).toEqual(['damaged', false]);
    store.clearChoice();
    expect(store.error).toBeNull();
  });

  it('ends an examination whose choice was cleared while it ran', async () => {
    const store = new RestoreStore(() => browserRestore({ wait: 20 }));
    const running = store.choose(samplePoints(new Date())[0]!.stamp);
    store.clearChoice();
    await running;
    expect([store.examining, store.chosen]).toEqual([false, null]);
  });
});

describe('the restore screens', () => {
  it('lists the sample points with their notes and examines one with every warning', async () => {
    giveServices({ restore: browserRestore() });
    render(RestorePicker);
    await screen.findByText('Kept off this machine in bucket “office-backups” at s3.example.com.');
    expect(screen.getAllByText('Not copied off yet')).toHaveLength(1);
    expect(screen.getAllByText('Only off this machine')).toHaveLength(2);
    const fetched = samplePoints(new Date())[3]!;
    await fireEvent.click(document.querySelector(`[data-restore-point="${fetched.stamp}"]`)!);
    await screen.findByText('There are 3 newer backups than this one.');
    expect(screen.getByText('The database holds 1,480 records now; this backup holds 1,512.')).toBeTruthy();
    expect(screen.getByText(/This backup remembers 2 paired computers; there are 3 now/)).toBeTruthy();
    expect(screen.getByText(/so it was fetched from bucket/)).toBeTruthy();
  });

  it('offers no restore for a damaged backup and lists each problem', () => {
    const damaged: StagedRestore = {
      point: point('20251212-100000', 370),
      file: '/b/x.vlk',
      report: { path: '', database_name: '', format_version: 1, taken_at: null, bytes: 1500, tables: 2, total_rows: 12, problems: [], paired_devices: 0 },
      warnings: [
        {
          kind: 'Damaged',
          problems: [
            { invariant: 'quick_check', detail: 'page 3 is cut' },
            { invariant: 'application_id', detail: '0' },
          ],
        },
      ],
      can_restore: false,
    };
    render(RestoreDetail, { choice: damaged, examining: false, staging: false, onrestore: () => {}, ondismiss: () => {} });
    expect(screen.getByText('This backup is damaged and cannot be restored from.')).toBeTruthy();
    expect(screen.getByText('quick_check: page 3 is cut')).toBeTruthy();
    expect(screen.getByText('application_id: 0')).toBeTruthy();
    expect(screen.getByText('This backup cannot be restored from')).toBeTruthy();
    expect(screen.queryByText('Restore from this backup')).toBeNull();
    expect(screen.getByText('—')).toBeTruthy();
  });
});

describe('the restore screen by keyboard', () => {
  it('keeps the focus through the question, the staging and its cancelling, and gives a dismissed moment its focus back', async () => {
    giveServices({ restore: browserRestore() });
    const { container } = render(RestorePicker);
    const one = (selector: string) => container.querySelector<HTMLElement>(selector)!;
    const stamp = samplePoints(new Date())[3]!.stamp;
    await waitFor(() => expect(one(`[data-restore-point="${stamp}"]`)).toBeTruthy());
    await fireEvent.click(one(`[data-restore-point="${stamp}"]`));
    await screen.findByText('There are 3 newer backups than this one.');

    await fireEvent.click(one('[data-restore-ask]'));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Keep things as they are' })).toHaveFocus());
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    await waitFor(() => expect(one('[data-restore-ask]')).toHaveFocus());
    expect(one('[data-restore-confirm]')).toBeNull();

    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(one(`[data-restore-point="${stamp}"]`)).toHaveFocus());

    await fireEvent.click(one(`[data-restore-point="${stamp}"]`));
    await waitFor(() => expect(one('[data-restore-ask]')).toBeTruthy());
    await fireEvent.click(one('[data-restore-ask]'));
    await fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    await waitFor(() => expect(one('[data-restore-pending]')).toHaveFocus());
    await fireEvent.click(one('[data-restore-cancel-pending]'));
    await waitFor(() => expect(screen.getByRole('heading', { level: 1 })).toHaveFocus());
  });
});

// Berlin, 31 October 2027: the hour from 02:00 comes twice, at +02:00 and then at +01:00. Each point
// as the program names it (its UTC instant) and shows it (its local time and offset).
function taken(utc: string, local: string, offset: number, extra: Partial<RestorePoint> = {}): RestorePoint {
  const shown = point(local, 0, extra);
  return { ...shown, stamp: utc, at: { ...shown.at, offset_minutes: offset }, on_this_computer: `/b/Shop-${utc}.vlk` };
}
const doubledHour = [
  taken('20271031-000000Z', '20271031-020000', 120),
  taken('20271031-005950Z', '20271031-025950', 120),
  taken('20271031-012000Z', '20271031-022000', 60),
  taken('20271031-012500Z', '20271031-022500', 60),
];

describe('the hour a clock change makes twice', () => {
  it('lists the points by the instant each was taken, the later 02:20 above the earlier 02:59', () => {
    const off = doubledHour.map((p) => ({ ...p, on_this_computer: null, off_machine: `k/Shop-${p.stamp}.vlk` }));
    const merged = withOffMachine(
      { points: [doubledHour[1]!, doubledHour[3]!], off_machine: null, off_machine_error: null, pending: null },
      {
        points: off,
        off_machine: 'the bucket ‘b’',
        off_machine_error: null,
        pending: null,
      },
    );
    expect(merged.points.map((p) => p.stamp)).toEqual(['20271031-012500Z', '20271031-012000Z', '20271031-005950Z', '20271031-000000Z']);
  });

  it('shows each time of that day with its offset, and the times of an ordinary day without', () => {
    const groups = groupPointsByDay(doubledHour.slice().reverse(), en, 'en');
    expect(groups).toHaveLength(1);
    expect(groups[0]!.offsets).toBe(true);
    expect(groups[0]!.points.map((p) => pointTimeLabel(p, 'en-GB', groups[0]!.offsets))).toEqual([
      '02:25 (UTC+1)',
      '02:20 (UTC+1)',
      '02:59 (UTC+2)',
      '02:00 (UTC+2)',
    ]);
    const ordinary = groupPointsByDay([point('20261216-093000', 0), point('20261216-090000', 0)], en, 'en');
    expect(ordinary[0]!.offsets).toBe(false);
    expect([offsetLabel(630), offsetLabel(-300), offsetLabel(0)]).toEqual(['UTC+10:30', 'UTC−5', 'UTC+0']);
  });

  it('shows the offsets in the list, and the chosen point with its own', async () => {
    const points = doubledHour.slice().reverse();
    giveServices({ restore: browserRestore({ points }) });
    const { container, unmount } = render(RestorePicker);
    const row = (stamp: string) => container.querySelector(`[data-restore-point="${stamp}"]`)?.textContent ?? '';
    await waitFor(() => expect(row('20271031-012000Z')).toMatch(/02:20.*\(UTC\+1\)/));
    expect(row('20271031-005950Z')).toMatch(/02:59.*\(UTC\+2\)/);
    await fireEvent.click(container.querySelector('[data-restore-point="20271031-012000Z"]')!);
    await screen.findByText(/02:20.*\(UTC\+1\)/, { selector: 'h2' });
    unmount();
  });
});
