import { beforeEach, afterEach, describe, expect, it, vi } from 'vitest';
import { render, screen, fireEvent, waitFor } from '@testing-library/svelte';
import type { OtherCopies, OtherCopy, StagedRestore } from '../../wire/protocol';
import type { FilesAdapter, RestoreAdapter } from '../../engine/host';
import { HostError } from '../../engine/errors';
import { giveServices, resetHost } from '../../testing/fakeHost';
import { browserRestore } from './browserRestore';
import { restore, RestoreStore } from './restore.svelte';
import RestorePicker from './RestorePicker.svelte';

function copy(stamp: string, extra: Partial<OtherCopy>): OtherCopy {
  const m = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})$/.exec(stamp)!;
  return {
    stamp,
    at: { year: +m[1]!, month: +m[2]!, day: +m[3]!, hour: +m[4]!, minute: +m[5]!, second: +m[6]!, offset_minutes: 60 },
    days_ago: 400,
    bytes: 2_000_000,
    on_this_computer: null,
    off_machine: null,
    computer: null,
    database_id: 'old-id',
    ...extra,
  };
}

const lost = copy('20250102-100000', { off_machine: 'Shop-20250102-100000.vlk', computer: 'old-laptop' });
const carried = copy('20250101-100000', { on_this_computer: '/home/you/Shop Backups/Shop-20250101-100000.vlk' });

function examined(of: OtherCopy): StagedRestore {
  return {
    point: { stamp: of.stamp, at: of.at, days_ago: of.days_ago, bytes: of.bytes, on_this_computer: of.on_this_computer, off_machine: of.off_machine },
    file: '/tmp/fetched.vlk',
    report: {
      path: '',
      database_name: 'Shop',
      format_version: 1,
      taken_at: null,
      bytes: of.bytes,
      tables: 6,
      total_rows: 1512,
      problems: [],
      paired_devices: 1,
    },
    warnings: [],
    can_restore: true,
  };
}

/** The sample restore operations with another database's two copies beside them, and the calls they got. */
function program(empty: boolean, refuseInto?: unknown) {
  const calls: string[] = [];
  const others: OtherCopies = { copies: [lost, carried], this_one_empty: empty, off_machine: 'the bucket', off_machine_error: null };
  const api: RestoreAdapter = {
    ...browserRestore(),
    others: async () => others,
    examineOther: async (name) => {
      calls.push(`examine ${name}`);
      return examined([lost, carried].find((c) => (c.off_machine ?? c.on_this_computer) === name)!);
    },
    stageOther: async (name) => {
      calls.push(`stage ${name}`);
      if (refuseInto) throw refuseInto;
      return { pending: '/home/you/Shop.vlk.restore-pending', replaced: '/r', source: `/b/Shop-fetched-${lost.stamp}.vlk`, staged_at: '' };
    },
    restoreAsNew: async (name, path) => {
      calls.push(`as new ${name} ${path}`);
      return path;
    },
  };
  const files = {
    chooseToCreate: vi.fn(async () => '/home/you/Recovered.vlk'),
    openInNewWindow: vi.fn(async () => null),
  } as unknown as FilesAdapter;
  return { api, files, calls };
}

beforeEach(() => {
  restore.others = null;
  restore.otherChosen = null;
  restore.otherExamined = null;
  restore.otherError = null;
  restore.restoredAs = null;
  restore.staged = null;
});
afterEach(() => resetHost());

describe('the copies of another database of this name', () => {
  it('are listed apart with where they came from, and one is written as a new database file and opened', async () => {
    const p = program(false);
    giveServices({ restore: p.api, files: p.files });
    const { container } = render(RestorePicker);
    await screen.findByText('Copies of another database of this name');
    expect(screen.getByText('From old-laptop')).toBeTruthy();
    expect(screen.getByText('In the backups folder')).toBeTruthy();

    await fireEvent.click(container.querySelector(`[data-other-copy="${lost.off_machine}"]`)!);
    await screen.findByText('Restore as a new database…');
    // This database holds work: the copy goes only into a new file.
    expect(container.querySelector('[data-other-into]')).toBeNull();
    expect(screen.getByText('This database already holds work, so the copy can only be restored as a new database file.')).toBeTruthy();

    await fireEvent.click(container.querySelector('[data-other-as-new]')!);
    await screen.findByText('The copy was written as /home/you/Recovered.vlk.');
    expect(p.files.chooseToCreate).toHaveBeenCalledWith('Shop (restored).vlk');
    expect(p.calls).toEqual([`examine ${lost.off_machine}`, `as new ${lost.off_machine} /home/you/Recovered.vlk`]);
    await fireEvent.click(container.querySelector('[data-other-open]')!);
    expect(p.files.openInNewWindow).toHaveBeenCalledWith('/home/you/Recovered.vlk');
  });

  it('goes into this database while it is empty, and the restore waits for the next start', async () => {
    const p = program(true);
    giveServices({ restore: p.api, files: p.files });
    const { container } = render(RestorePicker);
    await waitFor(() => expect(container.querySelector(`[data-other-copy="${carried.on_this_computer}"]`)).toBeTruthy());
    await fireEvent.click(container.querySelector(`[data-other-copy="${carried.on_this_computer}"]`)!);
    await screen.findByText('Restore into this database');
    expect(container.querySelector('[data-other-holds-work]')).toBeNull();
    await fireEvent.click(container.querySelector('[data-other-into]')!);
    await waitFor(() => expect(container.querySelector('[data-restore-pending]')).toHaveFocus());
    expect(p.calls).toEqual([`examine ${carried.on_this_computer}`, `stage ${carried.on_this_computer}`]);
  });

  it('says a refusal in the person’s words', async () => {
    const refusal = new HostError('invalid request', {
      error: 'invalid',
      data: { message: 'this database already holds work', said: { key: 'backup.otherCopyOverWork', params: {} } },
    });
    const p = program(true, refusal);
    const store = new RestoreStore(() => p.api);
    await store.refresh();
    await store.othersListed;
    await store.chooseOther(lost.off_machine!);
    expect(await store.stageOther()).toBe(false);
    expect(store.otherError).toBe(
      'This database already holds work, so a copy of another database cannot be restored into it. Restore it as a new database file instead. Nothing has been changed.',
    );
    expect(store.staged).toBeNull();
  });

  it('stay unasked where the program has no such list', async () => {
    const store = new RestoreStore(() => browserRestore());
    await store.refresh();
    await store.othersListed;
    expect(store.others).toBeNull();
  });
});
