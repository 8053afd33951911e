import { afterEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render } from '@testing-library/svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import { messages } from '../messages/messages.svelte';
import { people } from './people.svelte';
import { followMarker } from './peopleRules';
import PermissionsSection from './PermissionsSection.svelte';

const user = { id: 2, name: 'User', is_admin: false };
const admin = { id: 1, name: 'Administrator', is_admin: true };
const none = { read: false, create: false, update: false, delete: false };

afterEach(() => {
  resetHost();
  people.reset();
});

async function shown(role: typeof user, filter: string | null = null, more: Parameters<typeof fakeHost>[0] = {}) {
  const fake = fakeHost({
    ...more,
    list_users: () => ({ response: 'users', data: [] }),
    list_roles: () => ({ response: 'roles', data: [role] }),
    list_devices: () => ({ response: 'devices', data: [] }),
    describe_role: () => ({
      response: 'role',
      data: { role, grants: [{ table: 'messages', display_name: 'Messages', permissions: none, filter, field_access: { body: 'hidden' } }] },
    }),
    grant: () => ({ response: 'done' }),
  });
  await people.load();
  // Each test's host answers the list of message tables afresh.
  messages.forget();
  const { container } = render(PermissionsSection);
  return { fake, container };
}

describe('the grants of the open role', () => {
  it('sends the whole grant when a box is clicked: Delete with See off brings See along', async () => {
    const { fake, container } = await shown(user, 'Region = "North"');
    await fireEvent.click(container.querySelector('[data-people-may="delete"]')!);
    expect(fake.named('grant')[0]!.args).toEqual({
      role: 'User',
      table: 'messages',
      permissions: { read: true, create: false, update: false, delete: true },
      filter: 'Region = "North"',
      field_access: { body: 'hidden' },
    });
  });

  it('shows only the own test of a following grant and puts the marker back around a new one', async () => {
    const { fake, container } = await shown(user, followMarker);
    const filter = container.querySelector<HTMLInputElement>('[data-people-filter]')!;
    expect(filter.value).toBe('');
    await fireEvent.change(filter, { target: { value: ' ' } });
    expect(fake.named('grant')).toEqual([]);
    await fireEvent.change(filter, { target: { value: 'Region = “North”' } });
    expect(fake.named('grant')[0]!.args).toMatchObject({ filter: `${followMarker} and (Region = “North”)` });
  });

  it('sends the test typed into "Only where" on Enter and keeps the focus in the box', async () => {
    const { fake, container } = await shown(user);
    const filter = container.querySelector<HTMLInputElement>('[data-people-filter]')!;
    filter.focus();
    filter.value = 'Region = "North"';
    await fireEvent.keyDown(filter, { key: 'Enter' });
    expect(fake.named('grant')[0]!.args).toMatchObject({ filter: 'Region = "North"' });
    expect(filter).toHaveFocus();
  });

  it('notes under a message table the customer table its messages follow', async () => {
    const { container } = await shown(user, followMarker, {
      list_message_tables: () => ({
        response: 'message_tables',
        data: {
          tables: [
            {
              table: 'messages',
              customers: 't_customers',
              relationship: 'Mail',
              fields: {} as never,
              addresses: [],
              keeps_originals: false,
            },
          ],
          may_set_up: true,
        },
      }),
    });
    await vi.waitFor(() => expect(container.querySelector('[data-people-follow-note]')?.textContent).toContain('t_customers records'));
  });

  it('notes an older host when a table that is no message table still carries the marker', async () => {
    const { container } = await shown(user, followMarker);
    await vi.waitFor(() => expect(container.querySelector('[data-people-follow-note]')?.textContent).toContain('runs a version older than 1.7.5'));
  });

  it('leaves nothing to set for an administrator role', async () => {
    const { container } = await shown(admin);
    expect(container.textContent).toContain('Administrators can do everything, so there is nothing to set here.');
    const controls = container.querySelectorAll<HTMLInputElement | HTMLButtonElement>('[data-people-may], [data-people-filter], [data-people-fields]');
    expect([...controls].every((c) => c.disabled)).toBe(true);
  });
});
