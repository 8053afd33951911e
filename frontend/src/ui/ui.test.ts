import { fireEvent, render, screen } from '@testing-library/svelte';
import { giveServices, resetHost } from '../testing/fakeHost';
import { describe, expect, it, vi } from 'vitest';
import HostFailure from './HostFailure.svelte';
import HelpLink from './HelpLink.svelte';
import { toHostError } from '../engine/errors';

describe('HostFailure', () => {
  it('offers a retry for a failure that may pass, never for a refusal', async () => {
    const onretry = vi.fn();
    render(HostFailure, { failure: toHostError({ error: 'internal', data: { message: 'disk full' } }), onretry });
    expect(screen.getByRole('alert')).toHaveTextContent('That did not work');
    expect(screen.getByRole('alert')).toHaveTextContent('Something went wrong inside the database: disk full');
    await fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(onretry).toHaveBeenCalled();
  });

  it('shows no retry for a denied failure even when retrying is allowed', () => {
    render(HostFailure, { failure: toHostError({ error: 'denied', data: { action: 'read', said: { key: 'denied.read', params: { table: 'Customers' } } } }) });
    expect(screen.getByRole('alert')).toHaveTextContent("You are not allowed to read 'Customers'.");
    expect(screen.queryByRole('button')).toBeNull();
  });
});

describe('HelpLink', () => {
  it('names its topic and opens the anchor of the help document', async () => {
    const open = vi.fn(async () => undefined);
    giveServices({ linkOpener: { open, openLink: open } });
    render(HelpLink, { target: document.body.appendChild(document.createElement('div')), props: { anchor: 'conditional-formatting' } });
    const button = screen.getByRole('button', { name: 'Help: Highlights' });
    expect(button).toHaveAttribute('title', 'Help: Highlights');
    await fireEvent.click(button);
    expect(open).toHaveBeenCalledWith('https://velkora.app/velkora/velkora-help#conditional-formatting');
    resetHost();
  });

  it("shows the opener's message beside itself when the address does not open", async () => {
    const open = vi.fn(async () => {
      throw 'the browser did not open it';
    });
    giveServices({ linkOpener: { open, openLink: open } });
    render(HelpLink, { target: document.body.appendChild(document.createElement('div')), props: { anchor: 'audit' } });
    await fireEvent.click(screen.getByRole('button', { name: /^Help: / }));
    expect(await screen.findByRole('alert')).toHaveTextContent('the browser did not open it');
    resetHost();
  });
});
