// The people store: the accounts, roles and paired computers of the open database, the open role with its
// grants, and the changes the people screen sends through the engine client.
import { engineClient } from '../../engine/client';
import type { Device, FieldAccessKind, Role, RoleDef, TablePermissions, User, Whole } from '../../wire/generated/commands';
import { language } from '../../i18n';
import { defaultRole, sortDevices, sortGrants, sortRoles, sortUsers } from './peopleRules';

export class PeopleStore {
  users = $state.raw<User[]>([]);
  roles = $state.raw<Role[]>([]);
  devices = $state.raw<Device[]>([]);
  detail = $state.raw<RoleDef | null>(null);
  loading = $state(false);
  loaded = $state(false);
  error = $state<unknown>(null);
  busy = $state(false);
  actionError = $state<unknown>(null);

  get activeUsers(): User[] {
    return this.users.filter((u) => u.is_active);
  }

  get pairedDevices(): Device[] {
    return this.devices.filter((d) => !d.revoked);
  }

  /** The lists in the page language's order again (after the language changed). */
  resort(): void {
    const code = language.current;
    this.users = sortUsers(this.users, code);
    this.roles = sortRoles(this.roles, code);
    this.devices = sortDevices(this.devices, code);
    if (this.detail) this.detail = { ...this.detail, grants: sortGrants(this.detail.grants, code) };
  }

  async load(): Promise<void> {
    this.loading = true;
    this.error = null;
    try {
      const client = engineClient();
      const [users, roles, devices] = await Promise.all([client.call('list_users'), client.call('list_roles'), client.call('list_devices')]);
      const code = language.current;
      this.users = sortUsers(users, code);
      this.roles = sortRoles(roles, code);
      this.devices = sortDevices(devices, code);
      const first = defaultRole(roles);
      if (first) await this.openRole(first.name);
    } catch (failure) {
      this.error = failure;
    } finally {
      this.loading = false;
      this.loaded = true;
    }
  }

  /** Reloads everything after somebody changed the people; nothing before the first load. */
  async noticed(): Promise<void> {
    if (this.loaded) await this.load();
  }

  async openRole(role: string): Promise<void> {
    this.actionError = null;
    try {
      this.detail = await this.readRole(role);
    } catch (failure) {
      this.actionError = failure;
    }
  }

  private async readRole(role: string): Promise<RoleDef> {
    const def = await engineClient().call('describe_role', { role });
    return { ...def, grants: sortGrants(def.grants, language.current) };
  }

  /** Sends one change, then reads again what it changed; true when both went through. */
  private async act(change: () => Promise<unknown>, reload: () => Promise<void>): Promise<boolean> {
    this.busy = true;
    this.actionError = null;
    try {
      await change();
      await reload();
      return true;
    } catch (failure) {
      this.actionError = failure;
      return false;
    } finally {
      this.busy = false;
    }
  }

  private reloadUsers = async () => {
    this.users = sortUsers(await engineClient().call('list_users'), language.current);
  };

  private reloadDevices = async () => {
    this.devices = sortDevices(await engineClient().call('list_devices'), language.current);
  };

  private reloadRole = async () => {
    const open = this.detail?.role.name;
    if (open !== undefined) this.detail = await this.readRole(open);
  };

  createUser(login: string, display_name: string, password: string, role: string): Promise<boolean> {
    return this.act(() => engineClient().call('create_user', { login, display_name, password, role }), this.reloadUsers);
  }

  setActive(user_id: Whole, active: boolean): Promise<boolean> {
    return this.act(() => engineClient().call('set_user_active', { user_id, active }), this.reloadUsers);
  }

  setRole(user_id: Whole, role: string): Promise<boolean> {
    return this.act(() => engineClient().call('set_user_role', { user_id, role }), this.reloadUsers);
  }

  remove(user_id: Whole): Promise<boolean> {
    return this.act(() => engineClient().call('delete_user', { user_id }), this.reloadUsers);
  }

  setPassword(user_id: Whole, password: string): Promise<boolean> {
    return this.act(() => engineClient().call('set_password', { user_id, password }), this.reloadUsers);
  }

  grant(
    role: string,
    table: string,
    permissions: TablePermissions,
    filter: string | null = null,
    field_access: Record<string, FieldAccessKind> = {},
  ): Promise<boolean> {
    return this.act(() => engineClient().call('grant', { role, table, permissions, filter, field_access }), this.reloadRole);
  }

  grantApp(role: string, app: string, permissions: TablePermissions): Promise<boolean> {
    return this.act(() => engineClient().call('grant_app', { role, app, permissions }), this.reloadRole);
  }

  revokeDevice(device_id: Whole): Promise<boolean> {
    return this.act(() => engineClient().call('revoke_device', { device_id }), this.reloadDevices);
  }

  /** Forgets what was read (another database, or a test). */
  reset(): void {
    this.users = [];
    this.roles = [];
    this.devices = [];
    this.detail = null;
    this.loading = false;
    this.loaded = false;
    this.error = null;
    this.busy = false;
    this.actionError = null;
  }
}

export const people = new PeopleStore();
