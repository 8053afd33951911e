// The sharing screen: starting to share, the fingerprint, the code, the desks and stopping.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ConnectedDesk, SharingStatus } from '../../engine/protocol';
import { giveServices, resetHost } from '../../testing/fakeHost';
import type { SharingAdapter } from '../../app/host';
import { tEnglish as en } from '../../i18n';
import SharingScreen from './SharingScreen.svelte';
import { groupedFingerprint } from './sharingScreen.svelte';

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
    pair: vi.fn(async () => null),
    connect: vi.fn(async () => Promise.reject(new Error('not here'))),
    connection: vi.fn(async () => null),
    disconnect: vi.fn(async () => null),
    known: vi.fn(async () => []),
    desks: vi.fn(async () => desks),
  };
}

afterEach(() => resetHost());

describe('the sharing screen', () => {
  it('shares, shows the fingerprint and a code, lists the desks and stops', async () => {
    const sharing = adapter([{ person: 'Carl Clerk', device: 'desk-pc', address: '192.168.1.31' }]);
    giveServices({ sharing });
    render(SharingScreen);
    await fireEvent.click(await screen.findByText(en('sharingScreen.start')));
    await screen.findByText(en('sharingScreen.on'));
    expect(document.querySelector('[data-sharing-fingerprint]')?.textContent).toBe(groupedFingerprint(fingerprint));
    expect(document.querySelector('[data-sharing-address]')?.textContent).toBe('192.168.1.20:5151');
    expect(screen.getByText('Carl Clerk — desk-pc (192.168.1.31)')).toBeTruthy();

    await fireEvent.click(screen.getByText(en('sharingScreen.addComputer')));
    await waitFor(() => expect(document.querySelector('[data-sharing-code]')?.textContent).toContain('ABCD-EFGH'));
    await fireEvent.click(screen.getByText(en('sharingScreen.stop')));
    await screen.findByText(en('sharingScreen.off'));
    expect(sharing.stop).toHaveBeenCalledOnce();
  });

  it('says why a browser page cannot share', async () => {
    render(SharingScreen);
    expect(await screen.findByText(en('sharingScreen.unavailable'))).toBeTruthy();
  });

  it('groups a fingerprint in fours', () => {
    expect(groupedFingerprint('0123456789abcdef')).toBe('0123 4567 89ab cdef');
  });
});
