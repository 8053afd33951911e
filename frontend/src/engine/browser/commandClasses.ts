// Which commands the in-browser engine's gates hold back and which news a command publishes,
// as the host's command table classes them.
import type { CommandName } from '../generated/commands';

/** Commands after whose success the tables' shapes are read again. */
export const schemaChanging: ReadonlySet<CommandName> = new Set<CommandName>([
  'create_table', 'add_field', 'drop_field', 'add_unique_together', 'drop_unique_together', 'set_field_unique',
  'clear_field_unique', 'set_field_required', 'set_field_rules', 'set_field_formatting', 'set_field_shown',
  'set_field_default', 'drop_table', 'rename_table', 'rename_field', 'reorder_fields', 'change_field_type',
  'save_relationship', 'delete_relationship', 'save_grid', 'delete_grid', 'save_variable', 'delete_variable',
  'set_up_messages', 'save_app', 'delete_app', 'reorder_apps', 'set_table_folder',
]);

export const peopleChanging: ReadonlySet<CommandName> = new Set<CommandName>([
  'create_user', 'set_user_active', 'set_user_role', 'delete_user', 'grant', 'grant_app', 'revoke_device',
]);

/** Refused to a signed-in user as a change of the schema. */
export const schemaRight: ReadonlySet<CommandName> = new Set<CommandName>([
  'set_share_on_open', 'set_up_messages', 'create_table', 'save_variable', 'delete_variable', 'add_field', 'drop_field',
  'add_unique_together', 'drop_unique_together', 'set_field_unique', 'clear_field_unique', 'set_field_required',
  'drop_table', 'rename_table', 'rename_database', 'rename_field', 'reorder_fields', 'change_field_type',
  'number_records', 'check_numbering', 'check_field_type', 'ensure_sort_index',
  'enter_maintenance', 'leave_maintenance', 'set_field_rules', 'set_field_formatting', 'set_field_shown',
  'set_field_default', 'set_table_folder', 'save_relationship', 'delete_relationship', 'save_app', 'delete_app',
  'reorder_apps',
]);

/** Refused to a signed-in user as a change of the text styles. */
export const stylesRight: ReadonlySet<CommandName> = new Set<CommandName>(['save_style', 'delete_style']);

/** Refused to a signed-in user as administration. */
export const administerRight: ReadonlySet<CommandName> = new Set<CommandName>([
  'sign_ins', 'list_users', 'list_roles', 'describe_role', 'create_user', 'set_password', 'set_user_active',
  'set_user_role', 'delete_user', 'grant', 'grant_app', 'list_devices', 'revoke_device',
]);

/** Held back while someone else has the database closed for maintenance. */
export const heldInMaintenance: ReadonlySet<CommandName> = new Set<CommandName>([
  ...schemaChanging,
  'set_share_on_open', 'ensure_sort_index', 'save_style', 'delete_style', 'commit_edit', 'fill_field', 'number_records',
  'check_numbering', 'lock_record', 'unlock_record', 'save_find', 'delete_find', 'save_form', 'delete_form',
  'save_report', 'save_query', 'rename_database', 'restore_deleted', 'save_macro', 'delete_macro', 'add_messages',
  'read_messages',
]);
