import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { fakeHost, resetHost, type Answer } from '../../testing/fakeHost';
import { apps } from '../../app/apps.svelte';
import { people } from './people.svelte';
import DevicesSection from './DevicesSection.svelte';
import PermissionsSection from './PermissionsSection.svelte';
import SignInsPanel from './SignInsPanel.svelte';

const user = { id: 2, name: 'User', is_admin: false };

afterEach(() => {
  resetHost();
  people.reset();
  apps.reset();
});

function engine(more: Record<string, Answer> = {}) {
  return fakeHost({
    list_users: () => ({ response: 'users', data: [] }),
    list_roles: () => ({ response: 'roles', data: [user] }),
    list_devices: () => ({
      response: 'devices',
      data: [
        { id: 1, name: 'Till', paired_at: '2026-12-01 10:00:00', last_seen: null, revoked: true },
        { id: 2, name: 'velkora-cli on office', paired_at: '2026-12-01 09:00:00', last_seen: null, revoked: false },
      ],
    }),
    describe_role: () => ({ response: 'role', data: { role: user, grants: [] } }),
    list_apps: () => ({
      response: 'apps',
      data: [
        { name: 'Sales', tables: ['orders'] },
        { name: 'Stock', tables: ['items', 'shelves'] },
      ],
    }),
    grant_app: () => ({ response: 'done' }),
    revoke_device: () => ({ response: 'done' }),
    ...more,
  });
}

describe('the people screen’s other sections', () => {
  it('keeps a revoked computer listed, dimmed and without Revoke, and revokes another at once', async () => {
    const fake = engine();
    await people.load();
    const { container } = render(DevicesSection);
    const till = container.querySelector('[data-people-device="Till"]')!;
    expect(till.classList.contains('opacity-60')).toBe(true);
    expect(till.textContent).toContain('Revoked');
    expect(till.querySelector('button')).toBeNull();
    const cli = container.querySelector('[data-people-device="velkora-cli on office"]')!;
    expect(cli.querySelector('[data-test="help-other-programs"]')).not.toBeNull();
    expect(cli.textContent).toContain('—');
    await fireEvent.click(screen.getByRole('button', { name: 'Revoke' }));
    expect(fake.named('revoke_device')[0]!.args).toEqual({ device_id: 2 });
  });

  it('grants every table of the first app at the chosen level', async () => {
    const fake = engine();
    await Promise.all([people.load(), apps.load()]);
    render(PermissionsSection);
    await fireEvent.click(screen.getByRole('button', { name: 'Grant an app…' }));
    expect(screen.getByRole('option', { name: 'Stock (2 tables)' })).toBeTruthy();
    expect((screen.getByLabelText('App') as HTMLSelectElement).value).toBe('Sales');
    await fireEvent.change(screen.getByLabelText('This role may'), { target: { value: 'see' } });
    await fireEvent.click(screen.getByRole('button', { name: 'Apply to every table in the app' }));
    expect(fake.named('grant_app')[0]!.args).toEqual({ role: 'User', app: 'Sales', permissions: { read: true, create: false, update: false, delete: false } });
  });

  it('reads the first page of sign-ins when opened, and says when there are more', async () => {
    const fake = engine({
      sign_ins: () => ({
        response: 'sign_ins',
        data: {
          entries: [
            { at: '2026-01-02 10:00:00', login: 'clerk', user_id: 7, person: 'Clara', device_id: 1, device_name: 'Till', outcome: 'ok', address: null },
          ],
          more: true,
        },
      }),
    });
    render(SignInsPanel);
    await fireEvent.click(screen.getByRole('button', { name: 'Show sign-ins' }));
    await screen.findByText('Only the latest 1 are shown.');
    expect(fake.named('sign_ins')[0]!.args).toEqual({ since: null, page: 0 });
    expect(screen.getByText(/^Clara signed in from Till, /)).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Hide sign-ins' }));
    expect(screen.queryByText(/^Clara signed in/)).toBeNull();
  });
});
