// Which commands the in-browser engine holds back during maintenance and which news a command publishes,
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

/** Held back while someone else has the database closed for maintenance. */
export const heldInMaintenance: ReadonlySet<CommandName> = new Set<CommandName>([
  ...schemaChanging,
  'set_share_on_open', 'ensure_sort_index', 'save_style', 'delete_style', 'commit_edit', 'fill_field', 'number_records',
  'check_numbering', 'lock_record', 'unlock_record', 'save_find', 'delete_find', 'save_form', 'delete_form',
  'save_report', 'save_query', 'rename_database', 'restore_deleted', 'save_macro', 'delete_macro', 'add_messages',
  'read_messages',
]);
