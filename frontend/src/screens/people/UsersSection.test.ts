import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { Response } from '../../engine/protocol';
import { people } from './people.svelte';
import UsersSection from './UsersSection.svelte';

const roles = [
  { id: 1, name: 'Administrator', is_admin: true },
  { id: 2, name: 'User', is_admin: false },
];

afterEach(() => {
  resetHost();
  people.reset();
});

async function shown(createUser: () => never | Response) {
  const fake = fakeHost({
    list_users: () => ({ response: 'users', data: [] }),
    list_roles: () => ({ response: 'roles', data: roles }),
    list_devices: () => ({ response: 'devices', data: [] }),
    describe_role: () => ({ response: 'role', data: { role: roles[1]!, grants: [] } }),
    create_user: createUser,
  });
  await people.load();
  const view = render(UsersSection);
  await fireEvent.click(screen.getByRole('button', { name: 'Add user' }));
  const field = (selector: string) => view.container.querySelector<HTMLInputElement>(selector)!;
  await fireEvent.input(field('[data-people-new-name]'), { target: { value: 'Clara' } });
  await fireEvent.input(field('[data-people-new-login]'), { target: { value: 'clerk' } });
  return { fake, field, add: screen.getByRole('button', { name: 'Add' }) as HTMLButtonElement };
}

describe('adding a user on the people screen', () => {
  it('keeps Add disabled for 7 characters and enables it for 8, with the standard role chosen', async () => {
    const { field, add } = await shown(() => ({ response: 'user_id', data: 3 }));
    expect(field('[data-people-new-password]').type).toBe('password');
    expect((field('[data-people-new-role]') as unknown as HTMLSelectElement).value).toBe('User');
    await fireEvent.input(field('[data-people-new-password]'), { target: { value: '1234567' } });
    expect(add.disabled).toBe(true);
    await fireEvent.input(field('[data-people-new-password]'), { target: { value: '12345678' } });
    expect(add.disabled).toBe(false);
  });

  it('empties the password after a refused add, keeping the name and login for another try', async () => {
    const { fake, field, add } = await shown(() => {
      throw {
        error: 'invalid',
        data: { message: "a user with the login 'clerk' already exists", said: { key: 'people.loginTaken', params: { login: 'clerk' } } },
      };
    });
    await fireEvent.input(field('[data-people-new-password]'), { target: { value: 'secret words' } });
    await fireEvent.click(add);
    await new Promise((r) => setTimeout(r, 0));
    expect(fake.named('create_user')[0]!.args).toEqual({ login: 'clerk', display_name: 'Clara', password: 'secret words', role: 'User' });
    expect(field('[data-people-new-password]').value).toBe('');
    expect(field('[data-people-new-login]').value).toBe('clerk');
    expect(people.actionError).not.toBeNull();
  });
});
