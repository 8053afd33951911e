// The About screen: the version, how current this copy is, the update controls and the help buttons.
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Latest } from '../../wire/protocol';
import AboutCard from './AboutCard.svelte';
import { giveServices, resetHost } from '../../testing/fakeHost';
import type { UpdatesAdapter } from '../../engine/host';
import { helpAddress, supportAddress } from '../../ui/helpTopics';
import { update } from './update.svelte';

const newer: Latest = { version: '2.1.0', url: 'https://velkora.app/download/2.1.0', notes: '' };

function resetUpdates(): void {
  localStorage.clear();
  Object.assign(update, { latest: null, checked: 'not_yet', busy: false, dismissed: false, skipped: null, enabled: true, keeper: null });
}

function host(over: Partial<UpdatesAdapter> = {}) {
  const adapter = {
    version: vi.fn(async (): Promise<string | null> => '2.0.0'),
    latest: vi.fn(async (): Promise<Latest | 'managed' | null> => null),
    keeper: vi.fn(async (): Promise<string | null> => null),
    ...over,
  };
  giveServices({ updates: adapter });
  const open = vi.fn(async () => undefined);
  giveServices({ linkOpener: { open, openLink: open } });
  return { adapter, open };
}

beforeEach(resetUpdates);
afterEach(() => resetHost());

describe('AboutCard', () => {
  it('names the version and offers a newer build with a download once checked', async () => {
    let answer: (value: Latest | null) => void = () => undefined;
    const { adapter, open } = host({ latest: vi.fn(() => new Promise<Latest | null>((resolve) => (answer = resolve))) });
    render(AboutCard);
    expect(await screen.findByText('Version 2.0.0')).toBeInTheDocument();
    expect(adapter.keeper).toHaveBeenCalled();
    // No check has been made: no line about how current this copy is.
    expect(screen.queryByText('This is the latest build.')).toBeNull();
    expect(screen.queryByText(/A newer build/)).toBeNull();

    await fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(screen.getByRole('button', { name: 'Checking…' })).toBeDisabled();
    answer(newer);
    expect(await screen.findByText(/A newer build, 2\.1\.0, is available\./)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Check for updates' })).toBeEnabled();
    await fireEvent.click(screen.getByRole('button', { name: 'Download' }));
    expect(open).toHaveBeenCalledWith(newer.url);
  });

  it('says this is the latest build, or that the downloads site could not be reached, and can check again', async () => {
    const latest = vi.fn<() => Promise<Latest | 'managed' | null>>().mockResolvedValueOnce(null).mockRejectedValueOnce(new Error('offline: 503'));
    host({ latest });
    render(AboutCard);
    await fireEvent.click(await screen.findByRole('button', { name: 'Check for updates' }));
    expect(await screen.findByText('This is the latest build.')).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect(await screen.findByText('The downloads site could not be reached to check.')).toBeInTheDocument();
    expect(screen.queryByText(/503/)).toBeNull();
    expect(screen.queryByText('This is the latest build.')).toBeNull();
  });

  it('in a plain browser shows no version and no update line or control, but the description and help', async () => {
    const { adapter, open } = host({ version: vi.fn(async () => null) });
    render(AboutCard);
    await waitFor(() => expect(adapter.keeper).toHaveBeenCalled());
    expect(screen.getByRole('heading', { name: 'About' })).toBeInTheDocument();
    expect(screen.getByText('What this application is, and where to find help.')).toBeInTheDocument();
    expect(screen.queryByText(/^Version/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Check for updates' })).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(screen.getAllByRole('listitem')).toHaveLength(6);
    expect(screen.getByText('Six kinds of reports: lists, certificates, labels, letters, crosstabs, and charts')).toBeInTheDocument();
    await fireEvent.click(screen.getByRole('button', { name: 'Documentation' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Support & bug reports' }));
    expect(open.mock.calls).toEqual([[helpAddress], [supportAddress]]);
  });

  it('a version that cannot be had counts as none', async () => {
    host({ version: vi.fn(async () => Promise.reject(new Error('no shell'))) });
    render(AboutCard);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Documentation' })).toBeInTheDocument());
    await new Promise((r) => setTimeout(r, 0));
    expect(screen.queryByText(/^Version/)).toBeNull();
    expect(screen.queryByRole('button', { name: 'Check for updates' })).toBeNull();
  });

  it('for a copy the software centre keeps says so, with help, and offers no check', async () => {
    const { adapter } = host({ keeper: vi.fn(async () => 'flathub') });
    render(AboutCard);
    expect(await screen.findByText(/This copy is updated by your software centre \(Flathub\)\./)).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Help: Updates' })).toBeInTheDocument();
    expect(screen.queryByRole('button', { name: 'Check for updates' })).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
    expect(adapter.latest).not.toHaveBeenCalled();
  });

  it('still reports the newer build after the banner skipped it', async () => {
    host({ latest: vi.fn(async () => newer) });
    await update.check();
    update.skip();
    expect(update.offered).toBeNull();
    render(AboutCard);
    expect(await screen.findByText(/A newer build, 2\.1\.0, is available\./)).toBeInTheDocument();
  });

  it('stores "Check when the app starts" through the update store', async () => {
    host();
    render(AboutCard);
    const box = await screen.findByRole('checkbox', { name: 'Check when the app starts' });
    expect(box).toBeChecked();
    await fireEvent.click(box);
    expect(update.enabled).toBe(false);
    expect(localStorage.getItem('Velk.update.check')).toBe('off');
    await fireEvent.click(box);
    expect(update.enabled).toBe(true);
    expect(localStorage.getItem('Velk.update.check')).toBeNull();
  });
});
