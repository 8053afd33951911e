import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { fakeHost, resetHost } from '../../testing/fakeHost';
import type { Response } from '../../wire/protocol';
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

describe('the users by keyboard', () => {
  it('moves the focus into each box as it opens, onto what it made or changed, and back on Cancel or Escape', async () => {
    let users: { id: number; login: string; display_name: string; is_active: boolean; is_admin: boolean; role: string }[] = [];
    fakeHost({
      list_users: () => ({ response: 'users', data: users }),
      list_roles: () => ({ response: 'roles', data: roles }),
      list_devices: () => ({ response: 'devices', data: [] }),
      create_user: (args) => {
        users = [{ id: 3, login: args.login, display_name: args.display_name, is_active: true, is_admin: false, role: args.role }];
        return { response: 'user_id', data: 3 };
      },
      set_password: () => ({ response: 'done' }),
    });
    await people.load();
    const { container } = render(UsersSection);
    const one = (selector: string) => container.querySelector<HTMLElement>(selector)!;
    await fireEvent.click(screen.getByRole('button', { name: 'Add user' }));
    await waitFor(() => expect(one('[data-people-new-name]')).toHaveFocus());
    await fireEvent.keyDown(one('[data-people-new-name]'), { key: 'Escape' });
    await waitFor(() => expect(one('[data-people-add]')).toHaveFocus());
    expect(container.querySelector('[data-people-add-form]')).toBeNull();

    await fireEvent.click(one('[data-people-add]'));
    await fireEvent.input(one('[data-people-new-name]'), { target: { value: 'Clara' } });
    await fireEvent.input(one('[data-people-new-login]'), { target: { value: 'clerk' } });
    await fireEvent.input(one('[data-people-new-password]'), { target: { value: 'secret words' } });
    await fireEvent.submit(one('[data-people-add-form]'));
    await waitFor(() => expect(screen.getByRole('combobox', { name: /Clara/ })).toHaveFocus());

    await fireEvent.click(one('[data-people-password]'));
    await waitFor(() => expect(one('[data-people-set-password]')).toHaveFocus());
    await fireEvent.keyDown(one('[data-people-set-password]'), { key: 'Escape' });
    await waitFor(() => expect(one('[data-people-password]')).toHaveFocus());
    await fireEvent.click(one('[data-people-password]'));
    await fireEvent.input(one('[data-people-set-password]'), { target: { value: 'other words' } });
    await fireEvent.submit(one('[data-people-set-password]').closest('form')!);
    await waitFor(() => expect(one('[data-people-password]')).toHaveFocus());

    await fireEvent.click(one('[data-people-delete]'));
    await waitFor(() => expect(one('[data-people-delete-cancel]')).toHaveFocus());
    await fireEvent.keyDown(one('[data-people-delete-cancel]'), { key: 'Escape' });
    await waitFor(() => expect(one('[data-people-delete]')).toHaveFocus());
  });
});
