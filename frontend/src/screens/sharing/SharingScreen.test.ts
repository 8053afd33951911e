// The sharing screen: starting to share, the fingerprint, the code, the desks and stopping.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ConnectedDesk, SharingStatus } from '../../wire/protocol';
import { fakeHost, giveServices, resetHost } from '../../testing/fakeHost';
import type { SharingAdapter } from '../../engine/host';
import { tEnglish as en } from '../../i18n';
import SharingScreen from './SharingScreen.svelte';
import { codeCheck, groupedFingerprint, sharingScreen } from './sharingScreen.svelte';
import { connection } from '../../app/connection.svelte';
import { people } from '../people/people.svelte';
import { navigation } from '../../app/window/navigation.svelte';

const fingerprint = 'ab'.repeat(32);
const off: SharingStatus = { on: false, address: null, fingerprint: null, pairing: null };
const on: SharingStatus = { on: true, address: '192.168.1.20:5151', fingerprint, pairing: null };

function adapter(desks: ConnectedDesk[] = []): SharingAdapter {
  let status = off;
  const set = (s: SharingStatus) => async () => (status = s);
  return {
    status: vi.fn(async () => status),
    start: vi.fn(set(on)),
    stop: vi.fn(set(off)),
    beginPairing: vi.fn(set({ ...on, pairing: { code: 'ABCD-EFGH', seconds_left: 900 } })),
    cancelPairing: vi.fn(set(on)),
    nearby: vi.fn(async () => []),
    pair: vi.fn(async () => ({ database: 'Office', server: 'pc', fingerprint, remembered: true })),
    connect: vi.fn(async () => Promise.reject(new Error('not here'))),
    connection: vi.fn(async () => null),
    disconnect: vi.fn(async () => null),
    known: vi.fn(async () => []),
    desks: vi.fn(async () => desks),
  };
}

afterEach(() => {
  resetHost();
  people.reset();
});

describe('the sharing screen', () => {
  it('shares, shows the fingerprint and a code, lists the desks and stops', async () => {
    const sharing = adapter([{ person: 'Carl Clerk', device: 'desk-pc', address: '192.168.1.31' }]);
    giveServices({ sharing });
    render(SharingScreen);
    await fireEvent.click(await screen.findByText(en('sharing.host.start')));
    await screen.findByText(en('sharing.host.fingerprintWhy'));
    expect(document.querySelector('[data-sharing-fingerprint]')?.textContent).toBe(groupedFingerprint(fingerprint));
    expect(document.querySelector('[data-sharing-address]')?.textContent).toBe('192.168.1.20:5151');
    expect(screen.getByText('Carl Clerk — desk-pc · 192.168.1.31')).toBeTruthy();

    await fireEvent.click(screen.getByText(en('sharing.host.addComputer')));
    await waitFor(() => expect(document.querySelector('[data-sharing-code]')?.textContent).toBe('ABCD-EFGH'));
    // While a code shows there is no second one to ask for, and its seconds are not counted down.
    expect(screen.queryByText(en('sharing.host.addComputer'))).toBeNull();
    expect(document.querySelector('[data-sharing-pairing]')?.textContent).not.toContain('900');
    await fireEvent.click(screen.getByText(en('sharing.host.cancelPairing')));
    await screen.findByText(en('sharing.host.addComputer'));
    expect(document.querySelector('[data-sharing-code]')).toBeNull();
    await fireEvent.click(screen.getByText(en('sharing.host.stop')));
    await screen.findByText(en('sharing.host.offBody'));
    expect(sharing.stop).toHaveBeenCalledOnce();
  });

  it('connects again to a paired computer: the name is asked, a refusal shown over what was typed', async () => {
    const sharing = adapter();
    const office = { database: 'Office', server: 'Front Desk', fingerprint, address: '10.0.0.2:5000', database_id: null, last_connected: null };
    sharing.known = vi.fn(async () => [office]);
    const made = { database: 'Office', server: 'Front Desk', signed_in_as: 'Carl Clerk', address: '10.0.0.2:5000', database_id: null };
    sharing.connect = vi.fn().mockRejectedValueOnce(new Error('that name and password do not match an active account')).mockResolvedValueOnce(made);
    giveServices({ sharing });
    render(SharingScreen);
    await fireEvent.click(await screen.findByText(en('sharing.known.connect')));
    await screen.findByText(en('sharing.join.remembered', { server: 'Front Desk' }));
    const open = screen.getByText(en('sharing.join.connect')) as HTMLButtonElement;
    expect(open.disabled).toBe(true);
    const login = document.querySelector<HTMLInputElement>('[data-join-login]')!;
    const password = document.querySelector<HTMLInputElement>('[data-join-password]')!;
    await fireEvent.input(login, { target: { value: 'clerk' } });
    await fireEvent.input(password, { target: { value: 'wrong horse' } });
    await fireEvent.click(open);
    await screen.findByText('that name and password do not match an active account');
    // What was typed stays, to be mended rather than typed again.
    expect(login.value).toBe('clerk');
    expect(password.value).toBe('wrong horse');
    expect(screen.getByRole('dialog').querySelector('[data-test="help-pairing"]')).not.toBeNull();
    expect(sharing.connect).toHaveBeenLastCalledWith(expect.objectContaining({ addresses: ['10.0.0.2:5000'], fingerprint }), 'clerk', 'wrong horse');
    await fireEvent.input(password, { target: { value: 'correct horse' } });
    await fireEvent.click(open);
    await screen.findByText(en('sharing.join.connected', { database: 'Office', name: 'Carl Clerk' }));
    expect(sharingScreen.join?.password).toBe('');
  });

  it('pairs with a host nearby by its code, and says when the pairing cannot be kept', async () => {
    const sharing = adapter();
    const near = {
      instance: 'Front-Desk',
      database: 'Office',
      server: 'Front Desk',
      address: '10.0.0.2:5000',
      addresses: ['10.0.0.2:5000'],
      fingerprint,
      protocol: 1,
    };
    sharing.nearby = vi.fn(async () => [near]);
    sharing.pair = vi.fn(async () => ({ database: 'Office', server: 'Front Desk', fingerprint, remembered: false }));
    giveServices({ sharing });
    render(SharingScreen);
    await fireEvent.click(await screen.findByText(en('sharing.nearby.pair')));
    const confirm = screen.getByText(en('sharing.join.confirm')) as HTMLButtonElement;
    const code = document.querySelector<HTMLInputElement>('[data-join-code]')!;
    await fireEvent.input(code, { target: { value: '   ' } });
    expect(confirm.disabled).toBe(true);
    await fireEvent.input(code, { target: { value: 'abcd-efgh' } });
    await fireEvent.click(confirm);
    await screen.findByText(en('sharing.join.done', { database: 'Office' }));
    expect(sharing.pair).toHaveBeenCalledWith(near, 'abcd-efgh');
    expect(document.querySelector('[data-join-not-kept]')).toBeTruthy();
    expect(document.querySelector('[data-join-fingerprint]')?.textContent).toBe(groupedFingerprint(fingerprint));
  });

  it.each([
    // what the desk knows of the pairing, the note under it, whether the sign-in says it is not kept
    ['kept in the password store', {}, false],
    ['lasting until the program closes', { this_run_only: true }, true],
  ])('lists a paired computer %s where discovery hears it now', async (_, over, thisRun) => {
    const sharing = adapter();
    const office = { database: 'Office', server: 'Front Desk', fingerprint, address: '10.0.0.2:5000', database_id: null, last_connected: null, ...over };
    sharing.known = vi.fn(async () => [office]);
    // The host shares again at another port: the list says where it is now, not where it answered last.
    const near = {
      instance: 'Front-Desk',
      database: 'Office',
      server: 'Front Desk',
      address: '10.0.0.2:6111',
      addresses: ['10.0.0.2:6111'],
      fingerprint,
      protocol: 1,
    };
    sharing.nearby = vi.fn(async () => [near]);
    giveServices({ sharing });
    render(SharingScreen);
    // The list of the earlier render stands until this one is read: wait for both lines together.
    await waitFor(() => {
      expect(document.querySelector('[data-sharing-known-where]')?.textContent).toBe(`${en('sharing.known.where', { server: 'Front Desk' })} · 10.0.0.2:6111`);
      expect(document.querySelector('[data-sharing-known-this-run]')?.textContent ?? null).toBe(thisRun ? en('sharing.known.thisRun') : null);
    });
    await fireEvent.click(screen.getByText(en('sharing.known.connect')));
    await screen.findByText(en('sharing.join.remembered', { server: 'Front Desk' }));
    expect(document.querySelector('[data-join-not-kept]') !== null).toBe(thisRun);
  });

  it('keeps the share-on-open box in the database, and puts it back when the change is refused', async () => {
    let stored = false;
    let refuse = false;
    const engine = fakeHost(
      {
        describe_database: () => ({
          response: 'database',
          data: {
            display_name: 'Office',
            format_version: 19,
            table_count: 0,
            maintenance: null,
            database_id: null,
            ...(stored ? { share_on_open: true } : {}),
          },
        }),
        set_share_on_open: ({ on }) => {
          if (refuse) throw { error: 'invalid', data: { message: 'the file is read-only' } };
          stored = on;
          return { response: 'done' };
        },
      },
      { sharing: adapter() },
    );
    await connection.load();
    render(SharingScreen);
    const box = await screen.findByLabelText(en('remoteDesktop.shareOnOpen'));
    expect((box as HTMLInputElement).checked).toBe(false);
    expect(screen.getByText(en('remoteDesktop.shareOnOpenWhy'))).toBeTruthy();
    await fireEvent.click(box);
    await waitFor(() => expect(stored).toBe(true));
    expect((box as HTMLInputElement).checked).toBe(true);

    refuse = true;
    await fireEvent.click(box);
    await screen.findByText('the file is read-only');
    await waitFor(() => expect((box as HTMLInputElement).checked).toBe(true));
    expect(engine.named('set_share_on_open').map((c) => c.args.on)).toEqual([true, false]);
  });

  it('hides the share-on-open box while the window works in another computer’s database', async () => {
    const sharing = adapter();
    sharing.connection = vi.fn(async () => ({ database: 'Office', server: 'Front Desk', signed_in_as: 'Carl', address: '10.0.0.2:5000', database_id: null }));
    fakeHost(
      {
        describe_database: () => ({
          response: 'database',
          data: { display_name: 'Office', format_version: 19, table_count: 0, maintenance: null, database_id: null },
        }),
      },
      { sharing },
    );
    await connection.load();
    render(SharingScreen);
    await screen.findByText(en('sharing.host.offBody'));
    expect(document.querySelector('[data-share-on-open]')).toBeNull();
  });

  it('reads the status on opening and on Refresh only, and shows a desk without an address plainly', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const sharing = adapter([{ person: 'Ada', device: 'laptop', address: null }]);
      await sharing.start();
      giveServices({ sharing });
      render(SharingScreen);
      await screen.findByText('Ada — laptop');
      const reads = vi.mocked(sharing.status).mock.calls.length;
      await vi.advanceTimersByTimeAsync(60_000);
      expect(sharing.status).toHaveBeenCalledTimes(reads);
      await fireEvent.click(screen.getByText(en('sharing.host.refresh')));
      await waitFor(() => expect(sharing.status).toHaveBeenCalledTimes(reads + 1));
    } finally {
      vi.useRealTimers();
    }
  });

  it('reads the status again while a code is shown, so that a code a desk has spent goes from the screen', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const sharing = adapter([]);
      await sharing.start();
      giveServices({ sharing });
      render(SharingScreen);
      await fireEvent.click(await screen.findByText(en('sharing.host.addComputer')));
      await waitFor(() => expect(document.querySelector('[data-sharing-code]')?.textContent).toBe('ABCD-EFGH'));
      // Nobody has used it yet: it stays shown.
      await vi.advanceTimersByTimeAsync(codeCheck * 3);
      expect(document.querySelector('[data-sharing-code]')?.textContent).toBe('ABCD-EFGH');
      // A desk pairs with it, and the host offers it no longer; the desk that paired is listed as it signs in.
      vi.mocked(sharing.desks).mockResolvedValue([{ person: 'Carl Clerk', device: 'desk-pc', address: null }]);
      await sharing.cancelPairing();
      await vi.advanceTimersByTimeAsync(codeCheck);
      await waitFor(() => expect(document.querySelector('[data-sharing-code]')).toBeNull());
      expect(screen.getByText(en('sharing.host.addComputer'))).toBeTruthy();
      expect(screen.getByText('Carl Clerk — desk-pc')).toBeTruthy();
      // With no code shown, nothing is read until asked again.
      const reads = vi.mocked(sharing.status).mock.calls.length;
      await vi.advanceTimersByTimeAsync(codeCheck * 5);
      expect(sharing.status).toHaveBeenCalledTimes(reads);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['no active account', [{ id: 2, login: 'old', display_name: 'Old', is_active: false, is_admin: false, role: 'User' }], true],
    ['an active account', [{ id: 2, login: 'carl', display_name: 'Carl', is_active: true, is_admin: false, role: 'User' }], false],
  ])('with %s the card says so or not, and its button opens the users screen', async (_what, users, noted) => {
    const sharing = adapter();
    await sharing.start();
    fakeHost(
      {
        list_users: () => ({ response: 'users', data: users }),
        list_roles: () => ({ response: 'roles', data: [] }),
        list_devices: () => ({ response: 'devices', data: [] }),
        describe_database: () => ({
          response: 'database',
          data: { display_name: 'Office', format_version: 19, table_count: 0, maintenance: null, database_id: null },
        }),
      },
      { sharing },
    );
    render(SharingScreen);
    await screen.findByText(en('sharing.host.fingerprintWhy'));
    if (!noted) {
      await waitFor(() => expect(people.loaded).toBe(true));
      expect(screen.queryByText(en('sharing.host.noAccounts'))).toBeNull();
      return;
    }
    await screen.findByText(en('sharing.host.noAccounts'));
    await fireEvent.click(screen.getByText(en('sharing.host.makeAccount')));
    expect(navigation.view.screen).toBe('users');
  });

  it('says why a browser page cannot share', async () => {
    render(SharingScreen);
    expect(await screen.findByText(en('sharingScreen.unavailable'))).toBeTruthy();
  });

  it('groups a fingerprint in fours', () => {
    expect(groupedFingerprint('0123456789abcdef')).toBe('0123 4567 89ab cdef');
  });
});
