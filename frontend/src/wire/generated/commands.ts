// The engine protocol's types, printed by tools/command_types from the command table and the record
// descriptors. Do not edit: the build writes this file again.
import type { Json } from '../json';

/** A whole number received from the back end: a number when safe, else exact as BigInt. */
export type Whole = number | bigint;

export type Pong = {
  token: string;
};

export type DatabaseInfo = {
  display_name: string;
  format_version: number;
  table_count: Whole;
  maintenance: string | null;
  database_id: string | null;
  share_on_open?: boolean;
  restore_waiting?: string | null;
  restored_to?: string | null;
};

export type TableSummary = {
  ident: string;
  display_name: string;
  field_count: Whole;
  folder: string | null;
};

export type Currency = {
  symbol: string;
  after: boolean;
  places: number;
  brackets: boolean;
};

export type FieldType =
  | { kind: 'text'; max_len: number | null }
  | { kind: 'memo' }
  | { kind: 'integer' }
  | { kind: 'number' }
  | { kind: 'decimal'; scale: number; currency: Currency | null }
  | { kind: 'boolean' }
  | { kind: 'date' }
  | { kind: 'time' }
  | { kind: 'timestamp' };

/** A cell value; an integer beyond 2^53 travels as its decimal text. */
export type Value =
  | { type: 'null'; value?: null }
  | { type: 'text'; value: string }
  | { type: 'integer'; value: number | string }
  | { type: 'number'; value: number }
  | { type: 'boolean'; value: boolean }
  | { type: 'decimal'; value: string }
  | { type: 'date'; value: string }
  | { type: 'time'; value: string }
  | { type: 'timestamp'; value: string };

export type FieldDefault =
  | { default: 'value'; value: Value }
  | { default: 'today' }
  | { default: 'now' }
  | { default: 'expression'; sql: string };

export type Counter = {
  start: Whole;
  step: Whole;
  letters?: string;
  digits?: number;
  next?: Whole | null;
};

export type ListWhen = {
  field: string;
  value: Value;
};

export type ListFrom = {
  table: string;
  field: string;
  when: ListWhen | null;
  order_by: string | null;
  only: boolean;
};

export type Rule =
  | { rule: 'between'; from: Value | null; to: Value | null }
  | { rule: 'one_of'; values: Array<Value>; several: boolean; from: ListFrom | null }
  | { rule: 'must_be_true'; formula: string };

export type Highlight = {
  when: string;
  style: string;
};

export type DateShown = 'year' | 'month_year' | 'day';

export type Shown = {
  separator?: boolean;
  date?: DateShown;
};

export type FieldDef = {
  ident: string;
  display_name: string;
  field_type: FieldType;
  required: boolean;
  unique: boolean;
  display_order: Whole;
  calculated: boolean;
  formula: string | null;
  summarises: boolean;
  default_value: FieldDefault | null;
  counts?: Counter | null;
  rules: Array<Rule>;
  formatting: Array<Highlight>;
  read_only: boolean;
  shown?: Shown;
};

export type RecordRights = {
  create: boolean;
  update: boolean;
  delete: boolean;
  narrowed?: boolean | null;
};

export type TableDef = {
  ident: string;
  display_name: string;
  fields: Array<FieldDef>;
  unique_together: Array<Array<string>>;
  rights: RecordRights;
};

export type Audit = {
  created_at: string | null;
  created_by: string | null;
  updated_at: string | null;
  updated_by: string | null;
};

export type Row = {
  id: Whole;
  version: Whole;
  values: Array<Value>;
  audit: Audit;
};

export type RowPage = {
  columns: Array<string>;
  rows: Array<Row>;
  offset: Whole;
  total: Whole;
  table_total: Whole;
  order_reading?: boolean;
};

export type Records = {
  columns: Array<string>;
  rows: Array<Row>;
};

export type Located = {
  position: Whole | null;
};

export type CommitOutcome = {
  inserted: Array<Whole>;
  updated: Whole;
  deleted: Whole;
};

export type Filled = {
  changed: Whole;
};

export type NumberingCheck = {
  next: Value;
  empty: Whole;
  last: Value | null;
  repeats: Whole;
};

export type Numbered = {
  count: Whole;
  first: Value | null;
  last: Value | null;
};

export type SummaryUse = {
  table: string;
  field: string;
};

export type TestUse = {
  form: string | null;
  name: string;
};

export type MessagesUse = {
  customers: string;
  part: string;
};

export type FieldUsage = {
  relationships: Array<string>;
  calculations: Array<string>;
  checks: Array<string>;
  unique_together: Array<Array<string>>;
  saved_finds: Array<string>;
  forms: Array<string>;
  reports: Array<string>;
  worksheets: Array<string>;
  highlights: Array<string>;
  roles: Array<string>;
  summaries: Array<SummaryUse>;
  macros: Array<string>;
  tests: Array<TestUse>;
  grids?: Array<string>;
  messages?: Array<MessagesUse>;
};

export type FindUsage = {
  reports: Array<string>;
  forms: Array<string>;
  macros: Array<string>;
};

export type FormOnTable = {
  form: string;
  table: string;
};

export type QueryUsage = {
  forms: Array<FormOnTable>;
};

export type Said = {
  key: string;
  params: Record<string, string>;
};

export type Difference = {
  id: Whole;
  held: Value;
  works_out: Value;
};

export type TypeChange = {
  field: string;
  from: FieldType;
  to: FieldType;
  records: Whole;
  kept: Whole;
  lost: Whole;
  examples: Array<string>;
  blocked: string | null;
  blocked_said: Said | null;
  usage: FieldUsage;
  formula: string | null;
  differ: Whole;
  filled: Whole;
  differences: Array<Difference>;
  hidden_from: Array<string>;
  goes?: Array<Said>;
};

export type FormulaMeaning = {
  field_type: FieldType;
  describes: string;
  uses: Array<string>;
  summarises: Array<string>;
};

export type User = {
  id: Whole;
  login: string;
  display_name: string;
  is_active: boolean;
  is_admin: boolean;
  role: string;
};

export type Role = {
  id: Whole;
  name: string;
  is_admin: boolean;
};

export type TablePermissions = {
  read: boolean;
  create: boolean;
  update: boolean;
  delete: boolean;
};

export type FieldAccessKind = 'read_only' | 'hidden';

export type TableGrant = {
  table: string;
  display_name: string;
  permissions: TablePermissions;
  filter: string | null;
  field_access: Record<string, FieldAccessKind>;
};

export type RoleDef = {
  role: Role;
  grants: Array<TableGrant>;
};

export type Lock = {
  yours: boolean;
  holder: string;
};

export type Device = {
  id: Whole;
  name: string;
  paired_at: string;
  last_seen: string | null;
  revoked: boolean;
};

export type Test =
  | { test: 'is'; value: Value }
  | { test: 'is_not'; value: Value }
  | { test: 'less_than'; value: Value }
  | { test: 'at_most'; value: Value }
  | { test: 'more_than'; value: Value }
  | { test: 'at_least'; value: Value }
  | { test: 'between'; value: { from: Value; to: Value } }
  | { test: 'contains'; value: string }
  | { test: 'starts_with'; value: string }
  | { test: 'ends_with'; value: string }
  | { test: 'matches'; value: string }
  | { test: 'empty' }
  | { test: 'not_empty' };

export type Criterion = {
  field: string;
  via?: string;
  variable?: string;
  variable_test?: Test;
} & Test;

export type Request = {
  criteria: Array<Criterion>;
  omit: boolean;
};

export type Find = {
  requests: Array<Request>;
};

export type SavedFind = {
  name: string;
  find: Find;
  created_at: string;
};

export type Rect = {
  x: number;
  y: number;
  w: number;
  h: number;
};

export type LabelAt = 'above' | 'left' | 'hidden';

export type TextStyle = 'heading' | 'subheading' | 'normal';

export type VariableBox = {
  ident: string;
  label?: string | null;
  label_at: LabelAt;
  label_width: 'third' | 'fit' | { cells: Whole };
};

export type SortKey = {
  field: string;
  descending: boolean;
};

export type GoTo = 'first' | 'previous' | 'next' | 'last' | 'new';

export type WebPageExport = {
  report: string;
  path: string;
};

export type Step =
  | { step: 'show_form'; form: string | null; grid: string | null }
  | { step: 'go_to_record'; which: GoTo }
  | { step: 'run_find'; name: string }
  | { step: 'show_all' }
  | { step: 'sort_by'; field: string; descending: boolean }
  | { step: 'preview_report'; name: string }
  | { step: 'set_field'; field: string; formula: string }
  | { step: 'open_link'; formula: string }
  | { step: 'delete_record' }
  | { step: 'export_records'; web_page: WebPageExport | null }
  | { step: 'only_if'; when: string; variable_step?: Step | null }
  | { step: 'fill_field'; field: string; formula: string }
  | { step: 'run_macro'; name: string }
  | { step: 'save_record' }
  | { step: 'show_related'; relationship: string; form: string | null }
  | { step: 'print_report'; name: string }
  | { step: 'show_message'; formula: string }
  | { step: 'go_to_field'; field: string }
  | { step: 'open_summary'; name: string }
  | { step: 'duplicate_record' }
  | { step: 'run_macro_if'; when: string; then: string; otherwise: string | null }
  | { step: 'for_each_record'; name: string }
  | { step: 'find_again' }
  | { step: 'open_table'; table: string; form: string | null; find: string | null; app: string | null };

export type Item =
  | { item: 'field'; field: string; at: Rect; label: string | null; label_at: LabelAt; style_name: string | null; via: string | null; read_only: boolean; label_width: 'third' | 'fit' | { cells: Whole }; several?: boolean }
  | { item: 'text'; text: string; at: Rect; style: TextStyle; style_name: string | null; variable?: VariableBox | null }
  | { item: 'box'; at: Rect }
  | { item: 'related'; relationship: string; columns: Array<string>; at: Rect; sort: SortKey | null; read_only: boolean }
  | { item: 'button'; label: string; at: Rect; steps: Array<Step> };

export type Form = {
  name: string;
  width: number;
  items: Array<Item>;
  when_opened: string | null;
  when_new: string | null;
};

export type SavedForm = {
  form: Form;
  created_at: string;
  updated_at: string;
};

export type Column = {
  field: string;
  width?: number | null;
};

export type Grid = {
  name: string;
  columns: Array<Column>;
};

export type SavedGrid = {
  grid: Grid;
  created_at: string;
  updated_at: string;
};

export type GridDeleted = {
  steps: Whole;
};

export type Variable = {
  ident: string;
  name: string;
  field_type: FieldType;
  starts?: Value | null;
};

export type ButtonUse = {
  form: string;
  label: string;
};

export type VariableUsage = {
  forms: Array<string>;
  buttons: Array<ButtonUse>;
  macros: Array<string>;
  finds: Array<string>;
};

export type Macro = {
  name: string;
  steps: Array<Step>;
  key: string | null;
};

export type SavedMacro = {
  macro: Macro;
  created_at: string;
  updated_at: string;
};

export type MacroUsage = {
  forms: Array<string>;
  macros: Array<string>;
};

export type Side = {
  table: string;
  fields: Array<string>;
};

export type Relationship = {
  name: string;
  from: Side;
  to: Side;
};

export type Several = 'one' | 'several';

export type Related = Relationship & {
  from_table_name: string;
  to_table_name: string;
  from_field_names: Array<string>;
  to_field_names: Array<string>;
  to_many: Several;
  from_many: Several;
};

export type App = {
  name: string;
  tables: Array<string>;
};

export type Paper = 'a4' | 'letter' | 'legal';

export type Orientation = 'portrait' | 'landscape';

export type Page = {
  paper: Paper;
  orientation: Orientation;
  margin_mm: number;
};

export type LayoutColumn = {
  via: string | null;
  field: string;
  heading: string | null;
  width: number;
};

export type Summary = 'count' | 'sum' | 'average' | 'least' | 'greatest';

export type Shade = 'yellow' | 'green' | 'blue' | 'grey';

export type Total = {
  field: string;
  summary: Summary;
  label: string | null;
  shade: Shade | null;
};

export type FillOrder = 'across' | 'down';

export type LabelSheet = {
  columns: number;
  rows: number;
  label_w_mm: number;
  label_h_mm: number;
  margin_top_mm: number;
  margin_left_mm: number;
  gap_x_mm: number;
  gap_y_mm: number;
  order: FillOrder;
};

export type TotalKind = 'total' | 'average' | 'both' | 'neither';

export type ChartKind = 'bar' | 'line' | 'pie';

export type Layout =
  | { layout: 'list'; columns: Array<LayoutColumn>; group_by: string | null; totals: Array<Total> }
  | { layout: 'certificate'; form: Form }
  | { layout: 'labels'; text: string; sheet: LabelSheet }
  | { layout: 'letter'; text: string }
  | { layout: 'crosstab'; down: string; across: string; cell: Total; down_inner: Array<string>; across_inner: Array<string>; subtotals: boolean; more: Array<Total>; side_by_side: boolean; last_columns: number | null; row_totals: TotalKind | null; average_label: string | null; shade_total_rows: Shade | null }
  | { layout: 'chart'; kind: ChartKind; label: string; cell: Total };

export type ReportRecords =
  | { records: 'all' }
  | { records: 'saved'; value: string }
  | { records: 'only'; value: Find };

export type SortBy = {
  field: string;
  descending: boolean;
};

export type Asks = 'is' | 'contains' | 'at_least' | 'at_most' | 'more_than' | 'less_than';

export type Parameter = {
  ask: string;
  field: string;
  test: Asks;
};

export type Report = {
  name: string;
  table: string;
  title: string | null;
  page: Page;
  layout: Layout;
  records: ReportRecords;
  found_set: boolean;
  every_record: boolean;
  sort: Array<SortBy>;
  parameters: Array<Parameter>;
  text_pt: number | null;
  web_template: string | null;
  web_saved_to?: string | null;
};

export type SavedReport = {
  report: Report;
  folder: string | null;
  created_at: string;
  updated_at: string;
};

export type Align = 'left' | 'center' | 'right';

export type Style = {
  name: string;
  size_pt: number;
  bold: boolean;
  italic: boolean;
  align: Align;
  color: string;
};

export type SavedStyle = {
  style: Style;
  created_at: string;
  updated_at: string;
};

export type QueryColumn = {
  label: string;
  field_type: FieldType;
  summary: Summary | null;
  shown?: Shown;
};

export type QueryRun = {
  columns: Array<QueryColumn>;
  rows: Array<Array<Value>>;
  truncated: boolean;
};

export type PinBoard = {
  reports: Array<string>;
  queries: Array<string>;
};

export type Query = {
  table: string;
  group_by: Array<string>;
  summaries: Array<Total>;
  find: Find | null;
  sort: Array<SortBy>;
};

export type SavedQuery = {
  name: string;
  query: Query;
  created_at: string;
  updated_at: string;
};

export type Figure = {
  field: string;
  summary: Summary;
  value: Value;
};

export type Group = {
  key: Value;
  rows: Array<Array<Value>>;
  count: Whole;
  totals: Array<Figure>;
  ids: Array<Whole>;
};

export type CrosstabDown = {
  key: Value;
  cells: Array<Value>;
  total: Value;
  averages?: Array<Value>;
};

export type CrosstabLine = {
  keys: Array<Value>;
  cells: Array<Value>;
  total: Value;
  averages?: Array<Value>;
};

export type CrosstabFigures = {
  field: FieldDef;
  summary: Summary;
  cells: Array<Array<Value>>;
  totals: Array<Value>;
  column_totals: Array<Value>;
  grand_total: Value;
};

export type CrosstabLevels = {
  down_fields: Array<FieldDef>;
  across_fields: Array<FieldDef>;
  across: Array<Array<Value>>;
  down: Array<CrosstabLine>;
  column_totals: Array<Value>;
  more?: Array<CrosstabFigures>;
};

export type CrosstabRun = {
  across: Array<Value>;
  down: Array<CrosstabDown>;
  column_totals: Array<Value>;
  grand_total: Value;
  levels: CrosstabLevels | null;
  more?: Array<CrosstabFigures>;
  all_columns?: Whole;
  averages?: Array<Value>;
  average_columns?: Whole;
  average_blank_left_out?: boolean;
};

export type ChartRun = {
  labels: Array<Value>;
  figures: Array<Value>;
  total: Value;
};

export type RunReport = {
  report: Report;
  columns: Array<string>;
  column_fields: Array<FieldDef>;
  groups: Array<Group>;
  total_rows: Whole;
  listed_rows: Whole;
  totals: Array<Figure>;
  crosstab: CrosstabRun | null;
  chart: ChartRun | null;
  answers: Array<Value>;
};

export type Exported = {
  records: Whole;
};

export type CsvText = {
  text: string;
  records: Whole;
};

export type Notice =
  | { notice: 'row_changed'; table: string; id: Whole }
  | { notice: 'row_deleted'; table: string; id: Whole }
  | { notice: 'schema_changed' }
  | { notice: 'record_busy'; table: string; id: Whole; holder: string; yours: boolean }
  | { notice: 'record_freed'; table: string; id: Whole }
  | { notice: 'maintenance_on'; holder: string }
  | { notice: 'maintenance_off' }
  | { notice: 'people_changed' }
  | { notice: 'database_renamed'; display_name: string }
  | { notice: 'restore_waiting'; moment: string }
  | { notice: 'restore_withdrawn' };

export type News = {
  high: Whole;
  start_over: boolean;
  notices: Array<Notice>;
};

export type MaintenanceState = {
  on: boolean;
  holder: string | null;
  blocking: Array<string>;
};

export type ChangeKind = 'added' | 'changed' | 'deleted' | 'restored';

export type HistoryEntry = {
  table: string;
  row_id: Whole;
  field: string | null;
  field_name: string | null;
  at: string;
  by: string;
  by_user_id: Whole | null;
  old: Value;
  new: Value;
  kind: ChangeKind;
};

export type History = {
  entries: Array<HistoryEntry>;
  more: boolean;
  recorded_since: string | null;
  nothing_before: string | null;
};

export type SignInOutcome = 'ok' | 'wrong_password' | 'unknown_login' | 'suspended' | 'device_revoked' | 'throttled';

export type SignIn = {
  at: string;
  login: string;
  user_id: Whole | null;
  person: string | null;
  device_id: Whole | null;
  device_name: string | null;
  outcome: SignInOutcome;
  address: string | null;
};

export type SignIns = {
  entries: Array<SignIn>;
  more: boolean;
};

export type MessageFields = {
  sent: string;
  from: string;
  to: string;
  cc: string;
  subject: string;
  text: string;
  attachments: string;
  message_id: string;
};

export type AddressSource =
  | { source: 'field'; field: string }
  | { source: 'related'; relationship: string; field: string };

export type KeptOriginals = {
  count: Whole;
  bytes: Whole;
};

export type MessageTable = {
  table: string;
  customers: string;
  relationship: string;
  fields: MessageFields;
  addresses: Array<AddressSource>;
  label?: string | null;
  keeps_originals: boolean;
  kept_originals?: KeptOriginals | null;
  missing?: Array<string>;
};

export type Adoptable = {
  customers: string;
  table: string;
  relationship: string;
  fields: MessageFields;
};

export type MessageTables = {
  tables: Array<MessageTable>;
  may_set_up: boolean;
  adoptable?: Array<Adoptable>;
};

/** Records of another table that one edit of a commit would leave matching nothing. */
export type StrandedRecords = {
  at: number;
  relationship: string;
  table: string;
  count: number;
  fields: string[];
};

export type CommandError =
  | { error: 'not_found'; data: { what: string; said: Said | null } }
  | { error: 'conflict'; data: { what: string; said: Said | null; at?: number; stranded?: StrandedRecords[] } }
  | { error: 'stale'; data: { table: string; rows: Json[] } }
  | { error: 'invalid'; data: { message: string; said: Said | null; at?: number } }
  | { error: 'denied'; data: { action: string; said: Said | null } }
  | { error: 'internal'; data: { message: string } };

export type Filed = {
  id: Whole;
  label: string;
};

export type MessageRead = {
  name: string;
  refused?: CommandError | null;
  subject: string;
  from: string;
  sent?: string | null;
  goes_on: Array<Filed>;
  already_on: Array<Filed>;
  no_key?: Array<Filed>;
};

export type Original = {
  name: string;
  bytes: string;
};

export type RequestProgress = 'unknown' | 'running' | 'ended';

export type RequestState = {
  progress: RequestProgress;
  answer: string | null;
};

export type PingArgs = {
  token: string;
};

export type RenameDatabaseArgs = {
  display_name: string;
};

export type SetShareOnOpenArgs = {
  on: boolean;
};

export type TableArgs = {
  table: string;
};

export type CurrencyInput = {
  symbol: string;
  after?: boolean;
  places?: number;
  brackets?: boolean;
};

export type FieldTypeInput =
  | { kind: 'text'; max_len?: number | null }
  | { kind: 'memo' }
  | { kind: 'integer' }
  | { kind: 'number' }
  | { kind: 'decimal'; scale: number; currency?: CurrencyInput | null }
  | { kind: 'boolean' }
  | { kind: 'date' }
  | { kind: 'time' }
  | { kind: 'timestamp' };

export type NewField = {
  display_name: string;
  field_type: FieldTypeInput;
  required?: boolean;
  unique?: boolean;
  formula?: string | null;
  default_value?: FieldDefault | null;
};

export type ImportProgress = {
  file: string;
  rows: Whole;
};

export type CreateTableArgs = {
  display_name: string;
  fields: Array<NewField>;
  import_run?: ImportProgress | null;
};

export type AddFieldArgs = {
  table: string;
  field: NewField;
};

export type TableFieldArgs = {
  table: string;
  field: string;
};

export type CheckFormulaArgs = {
  table: string;
  formula: string;
};

export type TableFieldsArgs = {
  table: string;
  fields: Array<string>;
};

export type SetFieldRequiredArgs = {
  table: string;
  field: string;
  required: boolean;
};

export type ListFromInput = {
  table: string;
  field: string;
  when?: ListWhen | null;
  order_by?: string | null;
  only?: boolean;
};

export type RuleInput =
  | { rule: 'between'; from?: Value | null; to?: Value | null }
  | { rule: 'one_of'; values: Array<Value>; several?: boolean; from?: ListFromInput | null }
  | { rule: 'must_be_true'; formula: string };

export type SetFieldRulesArgs = {
  table: string;
  field: string;
  rules: Array<RuleInput>;
};

export type SetFieldFormattingArgs = {
  table: string;
  field: string;
  formatting: Array<Highlight>;
};

export type SetFieldShownArgs = {
  table: string;
  field: string;
  shown: Shown;
};

export type SetFieldDefaultArgs = {
  table: string;
  field: string;
  default_value?: FieldDefault | null;
  counts?: Counter | null;
};

export type CheckNumberingArgs = {
  table: string;
  field: string;
  counts: Counter;
};

export type RenameTableArgs = {
  table: string;
  display_name: string;
};

export type SetTableFolderArgs = {
  table: string;
  folder?: string | null;
};

export type SaveAppArgs = {
  app: App;
  rename_from?: string | null;
};

export type DeleteAppArgs = {
  name: string;
};

export type ReorderAppsArgs = {
  names: Array<string>;
};

export type RenameFieldArgs = {
  table: string;
  field: string;
  display_name: string;
};

export type FieldTypeChangeArgs = {
  table: string;
  field: string;
  field_type: FieldTypeInput;
  formula?: string | null;
  keep_values?: boolean;
};

export type RequestInput = {
  criteria?: Array<Criterion>;
  omit?: boolean;
};

export type FindInput = {
  requests?: Array<RequestInput>;
};

export type SortKeyInput = {
  field: string;
  descending?: boolean;
};

export type ExportCsvArgs = {
  table: string;
  find?: FindInput | null;
  sort?: Array<SortKeyInput>;
  path: string;
  columns?: Array<string> | null;
};

export type ExportCsvTextArgs = {
  table: string;
  find?: FindInput | null;
  sort?: Array<SortKeyInput>;
  columns?: Array<string> | null;
};

export type QueryRowsArgs = {
  table: string;
  find?: FindInput | null;
  sort?: Array<SortKeyInput>;
  offset?: Whole;
  limit: number;
  early?: boolean;
};

export type FoundIdsArgs = {
  table: string;
  find?: FindInput | null;
  sort?: Array<SortKeyInput>;
};

export type TableIdsArgs = {
  table: string;
  ids: Array<Whole>;
};

export type LocateRecordArgs = {
  table: string;
  id: Whole;
  find?: FindInput | null;
  sort?: Array<SortKeyInput>;
  made?: string | null;
};

export type ListFindsArgs = {
  table: string;
};

export type SaveFindArgs = {
  table: string;
  name: string;
  find: FindInput;
  rename_from?: string | null;
};

export type DeleteFindArgs = {
  table: string;
  name: string;
};

export type FindUsageArgs = {
  table: string;
  name: string;
};

export type ListFormsArgs = {
  table: string;
};

export type VariableBoxInput = {
  ident: string;
  label?: string | null;
  label_at?: LabelAt;
  label_width?: 'third' | 'fit' | { cells: Whole };
};

export type StepInput =
  | { step: 'show_form'; form?: string | null; grid?: string | null }
  | { step: 'go_to_record'; which: GoTo }
  | { step: 'run_find'; name: string }
  | { step: 'show_all' }
  | { step: 'sort_by'; field: string; descending?: boolean }
  | { step: 'preview_report'; name: string }
  | { step: 'set_field'; field: string; formula: string }
  | { step: 'open_link'; formula: string }
  | { step: 'delete_record' }
  | { step: 'export_records'; web_page?: WebPageExport | null }
  | { step: 'only_if'; when: string; variable_step?: StepInput | null }
  | { step: 'fill_field'; field: string; formula: string }
  | { step: 'run_macro'; name: string }
  | { step: 'save_record' }
  | { step: 'show_related'; relationship: string; form?: string | null }
  | { step: 'print_report'; name: string }
  | { step: 'show_message'; formula: string }
  | { step: 'go_to_field'; field: string }
  | { step: 'open_summary'; name: string }
  | { step: 'duplicate_record' }
  | { step: 'run_macro_if'; when: string; then: string; otherwise?: string | null }
  | { step: 'for_each_record'; name: string }
  | { step: 'find_again' }
  | { step: 'open_table'; table: string; form?: string | null; find?: string | null; app?: string | null };

export type ItemInput =
  | { item: 'field'; field: string; at: Rect; label?: string | null; label_at?: LabelAt; style_name?: string | null; via?: string | null; read_only?: boolean; label_width?: 'third' | 'fit' | { cells: Whole }; several?: boolean }
  | { item: 'text'; text: string; at: Rect; style?: TextStyle; style_name?: string | null; variable?: VariableBoxInput | null }
  | { item: 'box'; at: Rect }
  | { item: 'related'; relationship: string; columns?: Array<string>; at: Rect; sort?: SortKeyInput | null; read_only?: boolean }
  | { item: 'button'; label: string; at: Rect; steps?: Array<StepInput> };

export type FormInput = {
  name: string;
  width?: number;
  items?: Array<ItemInput>;
  when_opened?: string | null;
  when_new?: string | null;
};

export type SaveFormArgs = {
  table: string;
  form: FormInput;
  rename_from?: string | null;
};

export type DeleteFormArgs = {
  table: string;
  name: string;
};

export type ListGridsArgs = {
  table: string;
};

export type GridInput = {
  name: string;
  columns?: Array<Column>;
};

export type SaveGridArgs = {
  table: string;
  grid: GridInput;
  rename_from?: string | null;
};

export type DeleteGridArgs = {
  table: string;
  name: string;
};

export type ListVariablesArgs = {
  table: string;
};

export type SaveVariableArgs = {
  table: string;
  ident?: string | null;
  name: string;
  field_type: FieldTypeInput;
  starts?: Value | null;
};

export type DeleteVariableArgs = {
  table: string;
  ident: string;
};

export type ListMacrosArgs = {
  table: string;
};

export type MacroInput = {
  name: string;
  steps?: Array<StepInput>;
  key?: string | null;
};

export type SaveMacroArgs = {
  table: string;
  macro: MacroInput;
  rename_from?: string | null;
};

export type DeleteMacroArgs = {
  table: string;
  name: string;
};

export type MacroUsageArgs = {
  table: string;
  name: string;
};

export type PageInput = {
  paper?: Paper;
  orientation?: Orientation;
  margin_mm?: number;
};

export type LayoutColumnInput = {
  via?: string | null;
  field: string;
  heading?: string | null;
  width?: number;
};

export type TotalInput = {
  field: string;
  summary: Summary;
  label?: string | null;
  shade?: Shade | null;
};

export type LabelSheetInput = {
  columns: number;
  rows: number;
  label_w_mm: number;
  label_h_mm: number;
  margin_top_mm: number;
  margin_left_mm: number;
  gap_x_mm?: number;
  gap_y_mm?: number;
  order?: FillOrder;
};

export type LayoutInput =
  | { layout: 'list'; columns: Array<LayoutColumnInput>; group_by?: string | null; totals?: Array<TotalInput> }
  | { layout: 'certificate'; form: FormInput }
  | { layout: 'labels'; text: string; sheet: LabelSheetInput }
  | { layout: 'letter'; text: string }
  | { layout: 'crosstab'; down: string; across: string; cell: TotalInput; down_inner?: Array<string>; across_inner?: Array<string>; subtotals?: boolean; more?: Array<TotalInput>; side_by_side?: boolean; last_columns?: number | null; row_totals?: TotalKind | null; average_label?: string | null; shade_total_rows?: Shade | null }
  | { layout: 'chart'; kind: ChartKind; label: string; cell: TotalInput };

export type ReportRecordsInput =
  | { records: 'all' }
  | { records: 'saved'; value: string }
  | { records: 'only'; value: FindInput };

export type SortByInput = {
  field: string;
  descending?: boolean;
};

export type ReportInput = {
  name: string;
  table: string;
  title?: string | null;
  page?: PageInput;
  layout: LayoutInput;
  records?: ReportRecordsInput;
  found_set?: boolean;
  every_record?: boolean;
  sort?: Array<SortByInput>;
  parameters?: Array<Parameter>;
  text_pt?: number | null;
  web_template?: string | null;
  web_saved_to?: string | null;
};

export type SaveReportArgs = {
  report: ReportInput;
  folder?: string | null;
  rename_from?: string | null;
};

export type DeleteReportArgs = {
  name: string;
};

export type RunReportArgs = {
  report: ReportInput;
  answers?: Array<Value>;
  found?: FindInput | null;
};

export type QueryInput = {
  table: string;
  group_by?: Array<string>;
  summaries?: Array<TotalInput>;
  find?: FindInput | null;
  sort?: Array<SortByInput>;
};

export type RunQueryArgs = {
  query: QueryInput;
};

export type ReportNameArgs = {
  name: string;
};

export type SaveQueryArgs = {
  name: string;
  query: QueryInput;
  rename_from?: string | null;
};

export type DeleteQueryArgs = {
  name: string;
};

export type StyleInput = {
  name: string;
  size_pt: number;
  bold?: boolean;
  italic?: boolean;
  align?: Align;
  color?: string;
};

export type SaveStyleArgs = {
  style: StyleInput;
  rename_from?: string | null;
};

export type DeleteStyleArgs = {
  name: string;
};

export type SaveRelationshipArgs = {
  relationship: Relationship;
};

export type DeleteRelationshipArgs = {
  name: string;
  take_dependants?: boolean;
};

export type RelatedRowsArgs = {
  relationship: string;
  table: string;
  id: Whole;
  sort?: Array<SortKeyInput>;
  offset?: Whole;
  limit: number;
};

export type RowEdit =
  | { edit: 'insert'; values: Record<string, Value> }
  | { edit: 'update'; id: Whole; version: Whole; values: Record<string, Value> }
  | { edit: 'delete'; id: Whole; version: Whole };

export type CommitEditArgs = {
  table: string;
  edits: Array<RowEdit>;
  import_run?: ImportProgress | null;
  refuse_stranding?: boolean;
  rehearse?: boolean;
};

export type FillFieldArgs = {
  table: string;
  find?: FindInput | null;
  field: string;
  formula: string;
  expect: Whole;
};

export type CreateUserArgs = {
  login: string;
  display_name: string;
  password: string;
  role: string;
};

export type SetPasswordArgs = {
  user_id: Whole;
  password: string;
};

export type SetOwnPasswordArgs = {
  current: string;
  password: string;
};

export type SetUserActiveArgs = {
  user_id: Whole;
  active: boolean;
};

export type SetUserRoleArgs = {
  user_id: Whole;
  role: string;
};

export type DeleteUserArgs = {
  user_id: Whole;
};

export type DescribeRoleArgs = {
  role: string;
};

export type GrantArgs = {
  role: string;
  table: string;
  permissions: TablePermissions;
  filter?: string | null;
  field_access?: Record<string, FieldAccessKind>;
};

export type GrantAppArgs = {
  role: string;
  app: string;
  permissions: TablePermissions;
};

export type TableRecordArgs = {
  table: string;
  id: Whole;
};

export type CatchUpArgs = {
  seen: Whole;
};

export type EnterMaintenanceArgs = {
  force?: boolean;
};

export type RevokeDeviceArgs = {
  device_id: Whole;
};

export type TableHistoryArgs = {
  table: string;
  since?: string | null;
  page?: number;
};

export type SignInsArgs = {
  since?: string | null;
  page?: number;
};

export type MessageFieldNames = {
  key: string;
  sent: string;
  from: string;
  to: string;
  cc: string;
  subject: string;
  text: string;
  attachments: string;
  message_id: string;
};

export type Adopted = {
  table: string;
  fields: MessageFields;
};

export type MessageSetup = {
  customers: string;
  key: string;
  name: string;
  join_name: string;
  names: MessageFieldNames;
  addresses: Array<AddressSource>;
  label?: string | null;
  keeps_originals: boolean;
  form?: string | null;
  adopt?: Adopted | null;
};

export type SetUpMessagesArgs = {
  setup: MessageSetup;
};

export type MessageFile = {
  name: string;
  bytes: string;
};

export type MessageFilesArgs = {
  table: string;
  files: Array<MessageFile>;
  record?: Whole | null;
};

export type ReadOriginalArgs = {
  table: string;
  id: Whole;
};

export type RequestStateArgs = {
  link: Whole;
  request: Whole;
};

/** The data of each answer kind; `done` carries none. */
export interface EngineAnswers {
  pong: Pong;
  database: DatabaseInfo;
  tables: Array<TableSummary>;
  table: TableDef;
  rows: RowPage;
  ids: Array<Whole>;
  records: Records;
  located: Located;
  committed: CommitOutcome;
  filled: Filled;
  numbering: NumberingCheck;
  numbered: Numbered;
  usage: FieldUsage;
  find_usage: FindUsage;
  choices: Array<Value>;
  query_usage: QueryUsage;
  conversion: TypeChange;
  formula: FormulaMeaning;
  users: Array<User>;
  roles: Array<Role>;
  role: RoleDef;
  user_id: Whole;
  lock: Lock;
  devices: Array<Device>;
  finds: Array<SavedFind>;
  forms: Array<SavedForm>;
  form: Form;
  grids: Array<SavedGrid>;
  grid: Grid;
  grid_deleted: GridDeleted;
  variables: Array<Variable>;
  variable: Variable;
  variable_usage: VariableUsage;
  macros: Array<SavedMacro>;
  macro: Macro;
  macro_usage: MacroUsage;
  relationships: Array<Related>;
  relationship: Related;
  apps: Array<App>;
  reports: Array<SavedReport>;
  styles: Array<SavedStyle>;
  tabulated: QueryRun;
  pins: PinBoard;
  queries: Array<SavedQuery>;
  style: Style;
  report: Report;
  ran: RunReport;
  exported: Exported;
  csv_text: CsvText;
  news: News;
  maintenance: MaintenanceState;
  history: History;
  sign_ins: SignIns;
  message_tables: MessageTables;
  messages_read: Array<MessageRead>;
  original: Original;
  done: undefined;
  request_state: RequestState;
}

/** Each engine command: its arguments (undefined: none) and the kind of its answer. */
export interface EngineCommands {
  ping: { args: PingArgs; answer: 'pong' };
  describe_database: { args: undefined; answer: 'database' };
  rename_database: { args: RenameDatabaseArgs; answer: 'done' };
  set_share_on_open: { args: SetShareOnOpenArgs; answer: 'done' };
  list_tables: { args: undefined; answer: 'tables' };
  describe_table: { args: TableArgs; answer: 'table' };
  create_table: { args: CreateTableArgs; answer: 'table' };
  add_field: { args: AddFieldArgs; answer: 'table' };
  drop_field: { args: TableFieldArgs; answer: 'table' };
  check_formula: { args: CheckFormulaArgs; answer: 'formula' };
  add_unique_together: { args: TableFieldsArgs; answer: 'table' };
  drop_unique_together: { args: TableFieldsArgs; answer: 'table' };
  set_field_unique: { args: TableFieldArgs; answer: 'table' };
  clear_field_unique: { args: TableFieldArgs; answer: 'table' };
  set_field_required: { args: SetFieldRequiredArgs; answer: 'table' };
  set_field_rules: { args: SetFieldRulesArgs; answer: 'table' };
  list_choices: { args: TableFieldArgs; answer: 'choices' };
  set_field_formatting: { args: SetFieldFormattingArgs; answer: 'table' };
  set_field_shown: { args: SetFieldShownArgs; answer: 'table' };
  set_field_default: { args: SetFieldDefaultArgs; answer: 'table' };
  check_numbering: { args: CheckNumberingArgs; answer: 'numbering' };
  number_records: { args: TableFieldArgs; answer: 'numbered' };
  drop_table: { args: TableArgs; answer: 'done' };
  rename_table: { args: RenameTableArgs; answer: 'table' };
  set_table_folder: { args: SetTableFolderArgs; answer: 'table' };
  list_apps: { args: undefined; answer: 'apps' };
  save_app: { args: SaveAppArgs; answer: 'apps' };
  delete_app: { args: DeleteAppArgs; answer: 'apps' };
  reorder_apps: { args: ReorderAppsArgs; answer: 'apps' };
  rename_field: { args: RenameFieldArgs; answer: 'table' };
  field_usage: { args: TableFieldArgs; answer: 'usage' };
  reorder_fields: { args: TableFieldsArgs; answer: 'table' };
  check_field_type: { args: FieldTypeChangeArgs; answer: 'conversion' };
  change_field_type: { args: FieldTypeChangeArgs; answer: 'conversion' };
  export_csv: { args: ExportCsvArgs; answer: 'exported' };
  export_csv_text: { args: ExportCsvTextArgs; answer: 'csv_text' };
  query_rows: { args: QueryRowsArgs; answer: 'rows' };
  found_ids: { args: FoundIdsArgs; answer: 'ids' };
  read_records: { args: TableIdsArgs; answer: 'records' };
  locate_record: { args: LocateRecordArgs; answer: 'located' };
  list_finds: { args: ListFindsArgs; answer: 'finds' };
  save_find: { args: SaveFindArgs; answer: 'done' };
  delete_find: { args: DeleteFindArgs; answer: 'done' };
  find_usage: { args: FindUsageArgs; answer: 'find_usage' };
  list_forms: { args: ListFormsArgs; answer: 'forms' };
  save_form: { args: SaveFormArgs; answer: 'form' };
  delete_form: { args: DeleteFormArgs; answer: 'done' };
  list_grids: { args: ListGridsArgs; answer: 'grids' };
  save_grid: { args: SaveGridArgs; answer: 'grid' };
  delete_grid: { args: DeleteGridArgs; answer: 'grid_deleted' };
  list_variables: { args: ListVariablesArgs; answer: 'variables' };
  save_variable: { args: SaveVariableArgs; answer: 'variable' };
  delete_variable: { args: DeleteVariableArgs; answer: 'done' };
  variable_usage: { args: DeleteVariableArgs; answer: 'variable_usage' };
  list_macros: { args: ListMacrosArgs; answer: 'macros' };
  save_macro: { args: SaveMacroArgs; answer: 'macro' };
  delete_macro: { args: DeleteMacroArgs; answer: 'done' };
  macro_usage: { args: MacroUsageArgs; answer: 'macro_usage' };
  list_reports: { args: undefined; answer: 'reports' };
  save_report: { args: SaveReportArgs; answer: 'report' };
  delete_report: { args: DeleteReportArgs; answer: 'done' };
  run_report: { args: RunReportArgs; answer: 'ran' };
  run_query: { args: RunQueryArgs; answer: 'tabulated' };
  list_pins: { args: undefined; answer: 'pins' };
  pin_report: { args: ReportNameArgs; answer: 'pins' };
  unpin_report: { args: ReportNameArgs; answer: 'pins' };
  list_queries: { args: undefined; answer: 'queries' };
  save_query: { args: SaveQueryArgs; answer: 'done' };
  delete_query: { args: DeleteQueryArgs; answer: 'done' };
  query_usage: { args: DeleteQueryArgs; answer: 'query_usage' };
  pin_query: { args: DeleteQueryArgs; answer: 'pins' };
  unpin_query: { args: DeleteQueryArgs; answer: 'pins' };
  list_styles: { args: undefined; answer: 'styles' };
  save_style: { args: SaveStyleArgs; answer: 'style' };
  delete_style: { args: DeleteStyleArgs; answer: 'done' };
  list_relationships: { args: undefined; answer: 'relationships' };
  save_relationship: { args: SaveRelationshipArgs; answer: 'relationship' };
  delete_relationship: { args: DeleteRelationshipArgs; answer: 'done' };
  related_rows: { args: RelatedRowsArgs; answer: 'rows' };
  ensure_sort_index: { args: TableFieldArgs; answer: 'done' };
  commit_edit: { args: CommitEditArgs; answer: 'committed' };
  restore_deleted: { args: TableIdsArgs; answer: 'committed' };
  fill_field: { args: FillFieldArgs; answer: 'filled' };
  list_users: { args: undefined; answer: 'users' };
  create_user: { args: CreateUserArgs; answer: 'user_id' };
  set_password: { args: SetPasswordArgs; answer: 'done' };
  set_own_password: { args: SetOwnPasswordArgs; answer: 'done' };
  set_user_active: { args: SetUserActiveArgs; answer: 'done' };
  set_user_role: { args: SetUserRoleArgs; answer: 'done' };
  delete_user: { args: DeleteUserArgs; answer: 'done' };
  list_roles: { args: undefined; answer: 'roles' };
  describe_role: { args: DescribeRoleArgs; answer: 'role' };
  grant: { args: GrantArgs; answer: 'done' };
  grant_app: { args: GrantAppArgs; answer: 'done' };
  lock_record: { args: TableRecordArgs; answer: 'lock' };
  unlock_record: { args: TableRecordArgs; answer: 'done' };
  catch_up: { args: CatchUpArgs; answer: 'news' };
  enter_maintenance: { args: EnterMaintenanceArgs; answer: 'maintenance' };
  leave_maintenance: { args: undefined; answer: 'maintenance' };
  list_devices: { args: undefined; answer: 'devices' };
  revoke_device: { args: RevokeDeviceArgs; answer: 'done' };
  record_history: { args: TableRecordArgs; answer: 'history' };
  table_history: { args: TableHistoryArgs; answer: 'history' };
  sign_ins: { args: SignInsArgs; answer: 'sign_ins' };
  list_message_tables: { args: undefined; answer: 'message_tables' };
  set_up_messages: { args: SetUpMessagesArgs; answer: 'message_tables' };
  read_messages: { args: MessageFilesArgs; answer: 'messages_read' };
  add_messages: { args: MessageFilesArgs; answer: 'messages_read' };
  read_original: { args: ReadOriginalArgs; answer: 'original' };
  request_state: { args: RequestStateArgs; answer: 'request_state' };
}

export type CommandName = keyof EngineCommands;
export type ArgsOf<K extends CommandName> = EngineCommands[K]['args'];
export type AnswerKind = keyof EngineAnswers;
export type AnswerOf<K extends CommandName> = EngineAnswers[EngineCommands[K]['answer']];

/** One engine request: a command's name and its arguments, left out for the commands that take none. */
export type EngineCommand = {
  [K in CommandName]: ArgsOf<K> extends undefined ? { command: K; args?: undefined } : { command: K; args: ArgsOf<K> };
}[CommandName];

/** One engine answer: its kind and that kind's data; `done` carries none. */
export type EngineResponse = {
  [K in AnswerKind]: EngineAnswers[K] extends undefined ? { response: K; data?: undefined } : { response: K; data: EngineAnswers[K] };
}[AnswerKind];

/** The answer kind each command answers with. */
export const answerKinds: {
  readonly [K in CommandName]: EngineCommands[K]['answer'];
} = {
  ping: 'pong',
  describe_database: 'database',
  rename_database: 'done',
  set_share_on_open: 'done',
  list_tables: 'tables',
  describe_table: 'table',
  create_table: 'table',
  add_field: 'table',
  drop_field: 'table',
  check_formula: 'formula',
  add_unique_together: 'table',
  drop_unique_together: 'table',
  set_field_unique: 'table',
  clear_field_unique: 'table',
  set_field_required: 'table',
  set_field_rules: 'table',
  list_choices: 'choices',
  set_field_formatting: 'table',
  set_field_shown: 'table',
  set_field_default: 'table',
  check_numbering: 'numbering',
  number_records: 'numbered',
  drop_table: 'done',
  rename_table: 'table',
  set_table_folder: 'table',
  list_apps: 'apps',
  save_app: 'apps',
  delete_app: 'apps',
  reorder_apps: 'apps',
  rename_field: 'table',
  field_usage: 'usage',
  reorder_fields: 'table',
  check_field_type: 'conversion',
  change_field_type: 'conversion',
  export_csv: 'exported',
  export_csv_text: 'csv_text',
  query_rows: 'rows',
  found_ids: 'ids',
  read_records: 'records',
  locate_record: 'located',
  list_finds: 'finds',
  save_find: 'done',
  delete_find: 'done',
  find_usage: 'find_usage',
  list_forms: 'forms',
  save_form: 'form',
  delete_form: 'done',
  list_grids: 'grids',
  save_grid: 'grid',
  delete_grid: 'grid_deleted',
  list_variables: 'variables',
  save_variable: 'variable',
  delete_variable: 'done',
  variable_usage: 'variable_usage',
  list_macros: 'macros',
  save_macro: 'macro',
  delete_macro: 'done',
  macro_usage: 'macro_usage',
  list_reports: 'reports',
  save_report: 'report',
  delete_report: 'done',
  run_report: 'ran',
  run_query: 'tabulated',
  list_pins: 'pins',
  pin_report: 'pins',
  unpin_report: 'pins',
  list_queries: 'queries',
  save_query: 'done',
  delete_query: 'done',
  query_usage: 'query_usage',
  pin_query: 'pins',
  unpin_query: 'pins',
  list_styles: 'styles',
  save_style: 'style',
  delete_style: 'done',
  list_relationships: 'relationships',
  save_relationship: 'relationship',
  delete_relationship: 'done',
  related_rows: 'rows',
  ensure_sort_index: 'done',
  commit_edit: 'committed',
  restore_deleted: 'committed',
  fill_field: 'filled',
  list_users: 'users',
  create_user: 'user_id',
  set_password: 'done',
  set_own_password: 'done',
  set_user_active: 'done',
  set_user_role: 'done',
  delete_user: 'done',
  list_roles: 'roles',
  describe_role: 'role',
  grant: 'done',
  grant_app: 'done',
  lock_record: 'lock',
  unlock_record: 'done',
  catch_up: 'news',
  enter_maintenance: 'maintenance',
  leave_maintenance: 'maintenance',
  list_devices: 'devices',
  revoke_device: 'done',
  record_history: 'history',
  table_history: 'history',
  sign_ins: 'sign_ins',
  list_message_tables: 'message_tables',
  set_up_messages: 'message_tables',
  read_messages: 'messages_read',
  add_messages: 'messages_read',
  read_original: 'original',
  request_state: 'request_state',
};

/** The rights class each command's gate checks: none beyond being signed in, reading or changing the
 * table the command names, the schema, a field's type, the text styles, or accounts and devices. */
export type CommandClass = 'open' | 'read_table' | 'change_table' | 'schema' | 'type_check' | 'styles' | 'administer';

export const commandClasses: {
  readonly [K in CommandName]: CommandClass;
} = {
  ping: 'open',
  describe_database: 'open',
  rename_database: 'schema',
  set_share_on_open: 'schema',
  list_tables: 'open',
  describe_table: 'read_table',
  create_table: 'schema',
  add_field: 'schema',
  drop_field: 'schema',
  check_formula: 'read_table',
  add_unique_together: 'schema',
  drop_unique_together: 'schema',
  set_field_unique: 'schema',
  clear_field_unique: 'schema',
  set_field_required: 'schema',
  set_field_rules: 'schema',
  list_choices: 'read_table',
  set_field_formatting: 'schema',
  set_field_shown: 'schema',
  set_field_default: 'schema',
  check_numbering: 'schema',
  number_records: 'schema',
  drop_table: 'schema',
  rename_table: 'schema',
  set_table_folder: 'schema',
  list_apps: 'open',
  save_app: 'schema',
  delete_app: 'schema',
  reorder_apps: 'schema',
  rename_field: 'schema',
  field_usage: 'read_table',
  reorder_fields: 'schema',
  check_field_type: 'type_check',
  change_field_type: 'schema',
  export_csv: 'read_table',
  export_csv_text: 'read_table',
  query_rows: 'read_table',
  found_ids: 'read_table',
  read_records: 'read_table',
  locate_record: 'read_table',
  list_finds: 'read_table',
  save_find: 'change_table',
  delete_find: 'change_table',
  find_usage: 'read_table',
  list_forms: 'read_table',
  save_form: 'change_table',
  delete_form: 'change_table',
  list_grids: 'read_table',
  save_grid: 'change_table',
  delete_grid: 'change_table',
  list_variables: 'read_table',
  save_variable: 'schema',
  delete_variable: 'schema',
  variable_usage: 'read_table',
  list_macros: 'read_table',
  save_macro: 'change_table',
  delete_macro: 'change_table',
  macro_usage: 'read_table',
  list_reports: 'open',
  save_report: 'change_table',
  delete_report: 'open',
  run_report: 'read_table',
  run_query: 'read_table',
  list_pins: 'open',
  pin_report: 'open',
  unpin_report: 'open',
  list_queries: 'open',
  save_query: 'change_table',
  delete_query: 'open',
  query_usage: 'open',
  pin_query: 'open',
  unpin_query: 'open',
  list_styles: 'open',
  save_style: 'styles',
  delete_style: 'styles',
  list_relationships: 'open',
  save_relationship: 'schema',
  delete_relationship: 'schema',
  related_rows: 'read_table',
  ensure_sort_index: 'schema',
  commit_edit: 'change_table',
  restore_deleted: 'change_table',
  fill_field: 'change_table',
  list_users: 'administer',
  create_user: 'administer',
  set_password: 'administer',
  set_own_password: 'open',
  set_user_active: 'administer',
  set_user_role: 'administer',
  delete_user: 'administer',
  list_roles: 'administer',
  describe_role: 'administer',
  grant: 'administer',
  grant_app: 'administer',
  lock_record: 'change_table',
  unlock_record: 'change_table',
  catch_up: 'open',
  enter_maintenance: 'schema',
  leave_maintenance: 'schema',
  list_devices: 'administer',
  revoke_device: 'administer',
  record_history: 'read_table',
  table_history: 'read_table',
  sign_ins: 'administer',
  list_message_tables: 'open',
  set_up_messages: 'schema',
  read_messages: 'change_table',
  add_messages: 'change_table',
  read_original: 'read_table',
  request_state: 'open',
};

/** What the frame publishes after a command's success; handlers publish their own notices besides. */
export type FrameNotice = 'none' | 'schema_changed' | 'people_changed';

/** The finds a command's arguments carry: an optional `find`, the find being saved, its query's, its
 * report's own, or its `found` set and then its report's own. */
export type FindsCarried = 'none' | 'find' | 'saved' | 'query' | 'report' | 'found_and_report';

/** The facts of each command's row: the version that brought it (no older host is sent it), whether it
 * is held back while someone else has the database closed for maintenance, what the frame publishes
 * after it, the finds it carries, and whether it compiles a formula over its `table`. */
export interface CommandFacts {
  readonly since: readonly [number, number, number];
  readonly held: boolean;
  readonly notice: FrameNotice;
  readonly finds: FindsCarried;
  readonly formula: boolean;
}

export const commandFacts: {
  readonly [K in CommandName]: CommandFacts;
} = {
  ping: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  describe_database: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  rename_database: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  set_share_on_open: { since: [1, 7, 4], held: true, notice: 'none', finds: 'none', formula: false },
  list_tables: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  describe_table: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  create_table: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  add_field: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: true },
  drop_field: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  check_formula: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: true },
  add_unique_together: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  drop_unique_together: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  set_field_unique: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  clear_field_unique: { since: [1, 5, 0], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  set_field_required: { since: [1, 5, 0], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  set_field_rules: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: true },
  list_choices: { since: [1, 7, 0], held: false, notice: 'none', finds: 'none', formula: false },
  set_field_formatting: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: true },
  set_field_shown: { since: [1, 7, 2], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  set_field_default: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  check_numbering: { since: [1, 7, 4], held: true, notice: 'none', finds: 'none', formula: false },
  number_records: { since: [1, 7, 4], held: true, notice: 'none', finds: 'none', formula: false },
  drop_table: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  rename_table: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  set_table_folder: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  list_apps: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_app: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  delete_app: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  reorder_apps: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  rename_field: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  field_usage: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  reorder_fields: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  check_field_type: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: true },
  change_field_type: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: true },
  export_csv: { since: [1, 4, 1], held: false, notice: 'none', finds: 'find', formula: false },
  export_csv_text: { since: [1, 4, 1], held: false, notice: 'none', finds: 'find', formula: false },
  query_rows: { since: [1, 4, 1], held: false, notice: 'none', finds: 'find', formula: false },
  found_ids: { since: [1, 4, 1], held: false, notice: 'none', finds: 'find', formula: false },
  read_records: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  locate_record: { since: [1, 4, 1], held: false, notice: 'none', finds: 'find', formula: false },
  list_finds: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_find: { since: [1, 4, 1], held: true, notice: 'none', finds: 'saved', formula: false },
  delete_find: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  find_usage: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_forms: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_form: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  delete_form: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  list_grids: { since: [1, 7, 3], held: false, notice: 'none', finds: 'none', formula: false },
  save_grid: { since: [1, 7, 3], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  delete_grid: { since: [1, 7, 3], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  list_variables: { since: [1, 7, 4], held: false, notice: 'none', finds: 'none', formula: false },
  save_variable: { since: [1, 7, 4], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  delete_variable: { since: [1, 7, 4], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  variable_usage: { since: [1, 7, 4], held: false, notice: 'none', finds: 'none', formula: false },
  list_macros: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_macro: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  delete_macro: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  macro_usage: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_reports: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_report: { since: [1, 4, 1], held: true, notice: 'none', finds: 'report', formula: false },
  delete_report: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  run_report: { since: [1, 4, 1], held: false, notice: 'none', finds: 'found_and_report', formula: false },
  run_query: { since: [1, 4, 1], held: false, notice: 'none', finds: 'query', formula: false },
  list_pins: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  pin_report: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  unpin_report: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_queries: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_query: { since: [1, 4, 1], held: true, notice: 'none', finds: 'query', formula: false },
  delete_query: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  query_usage: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  pin_query: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  unpin_query: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_styles: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_style: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  delete_style: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  list_relationships: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  save_relationship: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  delete_relationship: { since: [1, 4, 1], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  related_rows: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  ensure_sort_index: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  commit_edit: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  restore_deleted: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  fill_field: { since: [1, 4, 1], held: true, notice: 'none', finds: 'find', formula: false },
  list_users: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  create_user: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  set_password: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  set_own_password: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  set_user_active: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  set_user_role: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  delete_user: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  list_roles: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  describe_role: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  grant: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: true },
  grant_app: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  lock_record: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  unlock_record: { since: [1, 4, 1], held: true, notice: 'none', finds: 'none', formula: false },
  catch_up: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  enter_maintenance: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  leave_maintenance: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_devices: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  revoke_device: { since: [1, 4, 1], held: false, notice: 'people_changed', finds: 'none', formula: false },
  record_history: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  table_history: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  sign_ins: { since: [1, 4, 1], held: false, notice: 'none', finds: 'none', formula: false },
  list_message_tables: { since: [1, 7, 5], held: false, notice: 'none', finds: 'none', formula: false },
  set_up_messages: { since: [1, 7, 5], held: true, notice: 'schema_changed', finds: 'none', formula: false },
  read_messages: { since: [1, 7, 5], held: true, notice: 'none', finds: 'none', formula: false },
  add_messages: { since: [1, 7, 5], held: true, notice: 'none', finds: 'none', formula: false },
  read_original: { since: [1, 7, 5], held: false, notice: 'none', finds: 'none', formula: false },
  request_state: { since: [1, 7, 7], held: false, notice: 'none', finds: 'none', formula: false },
};

/** This program's version, from the one place it is written (project() in CMakeLists.txt). */
export const programVersion: readonly [number, number, number] = [1, 7, 7];

/** What a command's members ask of a host beyond the command itself, over its written form: where the
 * member lies (members joined by "."; "*" each element of a list; "~" the step an only_if carries;
 * "[key=a|b]" only where `key` is one of those texts, or true), the test it must pass (given, true,
 * items:N, variable_name, other_than:X, one_of:A|B) and the version that brought it. */
export interface MemberNeed {
  readonly path: string;
  readonly test: string;
  readonly since: readonly [number, number, number];
}

export const memberNeeds: {
  readonly [K in CommandName]?: readonly MemberNeed[];
} = {
  create_table: [
    { path: 'fields.*.field_type.[kind=decimal].currency', test: 'given', since: [1, 7, 0] },
  ],
  add_field: [
    { path: 'field.field_type.[kind=decimal].currency', test: 'given', since: [1, 7, 0] },
  ],
  set_field_rules: [
    { path: 'rules.*.[rule=one_of].from', test: 'given', since: [1, 7, 0] },
    { path: 'rules.*.[rule=one_of].several', test: 'true', since: [1, 5, 0] },
  ],
  set_field_default: [
    { path: 'counts', test: 'given', since: [1, 7, 4] },
  ],
  check_field_type: [
    { path: 'field_type.[kind=decimal].currency', test: 'given', since: [1, 7, 0] },
  ],
  change_field_type: [
    { path: 'field_type.[kind=decimal].currency', test: 'given', since: [1, 7, 0] },
  ],
  export_csv: [
    { path: 'columns', test: 'given', since: [1, 7, 3] },
  ],
  export_csv_text: [
    { path: 'columns', test: 'given', since: [1, 7, 3] },
  ],
  save_form: [
    { path: 'form.items.*.[item=button].steps.*.[step=only_if].variable_step', test: 'given', since: [1, 7, 4] },
    { path: 'form.items.*.[item=button].steps.*.[step=set_field|fill_field].field', test: 'variable_name', since: [1, 7, 4] },
    { path: 'form.items.*.[item=button].steps.*.~.[step=show_form].grid', test: 'given', since: [1, 7, 3] },
    { path: 'form.items.*.[item=button].steps.*.~.[step=open_table].app', test: 'given', since: [1, 7, 2] },
    { path: 'form.items.*.[item=button].steps.*.~.[step=open_table]', test: 'given', since: [1, 7, 0] },
    { path: 'form.items.*.[item=button].steps.*.~.[step=find_again]', test: 'given', since: [1, 7, 0] },
    { path: 'form.items.*.[item=button].steps.*.~.[step=show_related].form', test: 'given', since: [1, 7, 0] },
    { path: 'form.items.*.[item=text].variable', test: 'given', since: [1, 7, 4] },
    { path: 'form.items.*.[item=field].via', test: 'given', since: [1, 7, 0] },
    { path: 'form.items.*.[item=field].[several=true].via', test: 'given', since: [1, 7, 2] },
  ],
  save_macro: [
    { path: 'macro.steps.*.[step=only_if].variable_step', test: 'given', since: [1, 7, 4] },
    { path: 'macro.steps.*.[step=set_field|fill_field].field', test: 'variable_name', since: [1, 7, 4] },
    { path: 'macro.steps.*.~.[step=show_form].grid', test: 'given', since: [1, 7, 3] },
    { path: 'macro.steps.*.~.[step=open_table].app', test: 'given', since: [1, 7, 2] },
    { path: 'macro.steps.*.~.[step=open_table]', test: 'given', since: [1, 7, 0] },
    { path: 'macro.steps.*.~.[step=find_again]', test: 'given', since: [1, 7, 0] },
    { path: 'macro.steps.*.~.[step=show_related].form', test: 'given', since: [1, 7, 0] },
    { path: 'macro.key', test: 'one_of:F1|F5|F7|F10', since: [1, 7, 2] },
  ],
  save_report: [
    { path: 'report.layout.[layout=crosstab].more', test: 'items:4', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].[side_by_side=true].more', test: 'items:1', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].last_columns', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].shade_total_rows', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].row_totals', test: 'other_than:total', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].cell.shade', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].more.*.shade', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].more', test: 'items:1', since: [1, 7, 0] },
    { path: 'report.layout.[layout=crosstab].down_inner', test: 'items:1', since: [1, 6, 0] },
    { path: 'report.layout.[layout=crosstab].across_inner', test: 'items:1', since: [1, 6, 0] },
    { path: 'report.every_record', test: 'true', since: [1, 7, 2] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.[step=only_if].variable_step', test: 'given', since: [1, 7, 4] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.[step=set_field|fill_field].field', test: 'variable_name', since: [1, 7, 4] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=show_form].grid', test: 'given', since: [1, 7, 3] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=open_table].app', test: 'given', since: [1, 7, 2] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=open_table]', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=find_again]', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=show_related].form', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=text].variable', test: 'given', since: [1, 7, 4] },
  ],
  run_report: [
    { path: 'report.layout.[layout=crosstab].more', test: 'items:4', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].[side_by_side=true].more', test: 'items:1', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].last_columns', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].shade_total_rows', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].row_totals', test: 'other_than:total', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].cell.shade', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].more.*.shade', test: 'given', since: [1, 7, 1] },
    { path: 'report.layout.[layout=crosstab].more', test: 'items:1', since: [1, 7, 0] },
    { path: 'report.layout.[layout=crosstab].down_inner', test: 'items:1', since: [1, 6, 0] },
    { path: 'report.layout.[layout=crosstab].across_inner', test: 'items:1', since: [1, 6, 0] },
    { path: 'found', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.[step=only_if].variable_step', test: 'given', since: [1, 7, 4] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.[step=set_field|fill_field].field', test: 'variable_name', since: [1, 7, 4] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=show_form].grid', test: 'given', since: [1, 7, 3] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=open_table].app', test: 'given', since: [1, 7, 2] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=open_table]', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=find_again]', test: 'given', since: [1, 7, 0] },
    { path: 'report.layout.[layout=certificate].form.items.*.[item=button].steps.*.~.[step=show_related].form', test: 'given', since: [1, 7, 0] },
  ],
  commit_edit: [
    { path: 'refuse_stranding', test: 'true', since: [1, 7, 6] },
    { path: 'rehearse', test: 'true', since: [1, 7, 6] },
  ],
};

/** The engine client's call of one command, its arguments and answer typed by the command table. */
export type EngineCall = <K extends CommandName>(
  command: K,
  ...args: ArgsOf<K> extends undefined ? [] : [args: ArgsOf<K>]
) => Promise<AnswerOf<K>>;

/** The engine client's named calls, one per command whose row names one, its parameters the command's
 * members in the row's order. */
export function engineCalls(call: EngineCall) {
  return {
    info: () => call('describe_database'),
    renameDatabase: (display_name: ArgsOf<'rename_database'>['display_name']) => call('rename_database', { display_name }),
    setShareOnOpen: (on: ArgsOf<'set_share_on_open'>['on']) => call('set_share_on_open', { on }),
    tables: () => call('list_tables'),
    table: (table: ArgsOf<'describe_table'>['table']) => call('describe_table', { table }),
    createTable: (display_name: ArgsOf<'create_table'>['display_name'], fields: ArgsOf<'create_table'>['fields']) => call('create_table', { display_name, fields }),
    addField: (table: ArgsOf<'add_field'>['table'], field: ArgsOf<'add_field'>['field']) => call('add_field', { table, field }),
    dropField: (table: ArgsOf<'drop_field'>['table'], field: ArgsOf<'drop_field'>['field']) => call('drop_field', { table, field }),
    checkFormula: (table: ArgsOf<'check_formula'>['table'], formula: ArgsOf<'check_formula'>['formula']) => call('check_formula', { table, formula }),
    addUniqueTogether: (table: ArgsOf<'add_unique_together'>['table'], fields: ArgsOf<'add_unique_together'>['fields']) => call('add_unique_together', { table, fields }),
    dropUniqueTogether: (table: ArgsOf<'drop_unique_together'>['table'], fields: ArgsOf<'drop_unique_together'>['fields']) => call('drop_unique_together', { table, fields }),
    setFieldUnique: (table: ArgsOf<'set_field_unique'>['table'], field: ArgsOf<'set_field_unique'>['field']) => call('set_field_unique', { table, field }),
    clearFieldUnique: (table: ArgsOf<'clear_field_unique'>['table'], field: ArgsOf<'clear_field_unique'>['field']) => call('clear_field_unique', { table, field }),
    setFieldRequired: (table: ArgsOf<'set_field_required'>['table'], field: ArgsOf<'set_field_required'>['field'], required: ArgsOf<'set_field_required'>['required']) => call('set_field_required', { table, field, required }),
    setFieldRules: (table: ArgsOf<'set_field_rules'>['table'], field: ArgsOf<'set_field_rules'>['field'], rules: ArgsOf<'set_field_rules'>['rules']) => call('set_field_rules', { table, field, rules }),
    listChoices: (table: ArgsOf<'list_choices'>['table'], field: ArgsOf<'list_choices'>['field']) => call('list_choices', { table, field }),
    setFieldFormatting: (table: ArgsOf<'set_field_formatting'>['table'], field: ArgsOf<'set_field_formatting'>['field'], formatting: ArgsOf<'set_field_formatting'>['formatting']) => call('set_field_formatting', { table, field, formatting }),
    checkNumbering: (table: ArgsOf<'check_numbering'>['table'], field: ArgsOf<'check_numbering'>['field'], counts: ArgsOf<'check_numbering'>['counts']) => call('check_numbering', { table, field, counts }),
    dropTable: (table: ArgsOf<'drop_table'>['table']) => call('drop_table', { table }),
    renameTable: (table: ArgsOf<'rename_table'>['table'], display_name: ArgsOf<'rename_table'>['display_name']) => call('rename_table', { table, display_name }),
    setTableFolder: (table: ArgsOf<'set_table_folder'>['table'], folder: ArgsOf<'set_table_folder'>['folder'] = null) => call('set_table_folder', { table, folder }),
    apps: () => call('list_apps'),
    saveApp: (app: ArgsOf<'save_app'>['app'], rename_from: ArgsOf<'save_app'>['rename_from'] = null) => call('save_app', { app, rename_from }),
    deleteApp: (name: ArgsOf<'delete_app'>['name']) => call('delete_app', { name }),
    reorderApps: (names: ArgsOf<'reorder_apps'>['names']) => call('reorder_apps', { names }),
    renameField: (table: ArgsOf<'rename_field'>['table'], field: ArgsOf<'rename_field'>['field'], display_name: ArgsOf<'rename_field'>['display_name']) => call('rename_field', { table, field, display_name }),
    fieldUsage: (table: ArgsOf<'field_usage'>['table'], field: ArgsOf<'field_usage'>['field']) => call('field_usage', { table, field }),
    reorderFields: (table: ArgsOf<'reorder_fields'>['table'], fields: ArgsOf<'reorder_fields'>['fields']) => call('reorder_fields', { table, fields }),
    rows: (table: ArgsOf<'query_rows'>['table'], sort: ArgsOf<'query_rows'>['sort'], offset: ArgsOf<'query_rows'>['offset'], limit: ArgsOf<'query_rows'>['limit'], find: ArgsOf<'query_rows'>['find'] = null, early: ArgsOf<'query_rows'>['early'] = false) => call('query_rows', { table, sort, offset, limit, find, early }),
    foundIds: (table: ArgsOf<'found_ids'>['table'], find: ArgsOf<'found_ids'>['find'], sort: ArgsOf<'found_ids'>['sort']) => call('found_ids', { table, find, sort }),
    records: (table: ArgsOf<'read_records'>['table'], ids: ArgsOf<'read_records'>['ids']) => call('read_records', { table, ids }),
    saveFind: (table: ArgsOf<'save_find'>['table'], name: ArgsOf<'save_find'>['name'], find: ArgsOf<'save_find'>['find'], rename_from: ArgsOf<'save_find'>['rename_from'] = null) => call('save_find', { table, name, find, rename_from }),
    deleteFind: (table: ArgsOf<'delete_find'>['table'], name: ArgsOf<'delete_find'>['name']) => call('delete_find', { table, name }),
    findUsage: (table: ArgsOf<'find_usage'>['table'], name: ArgsOf<'find_usage'>['name']) => call('find_usage', { table, name }),
    deleteForm: (table: ArgsOf<'delete_form'>['table'], name: ArgsOf<'delete_form'>['name']) => call('delete_form', { table, name }),
    grids: (table: ArgsOf<'list_grids'>['table']) => call('list_grids', { table }),
    saveGrid: (table: ArgsOf<'save_grid'>['table'], grid: ArgsOf<'save_grid'>['grid'], rename_from: ArgsOf<'save_grid'>['rename_from'] = null) => call('save_grid', { table, grid, rename_from }),
    variables: (table: ArgsOf<'list_variables'>['table']) => call('list_variables', { table }),
    saveVariable: (table: ArgsOf<'save_variable'>['table'], ident: ArgsOf<'save_variable'>['ident'], name: ArgsOf<'save_variable'>['name'], field_type: ArgsOf<'save_variable'>['field_type'], starts: ArgsOf<'save_variable'>['starts']) => call('save_variable', { table, ident, name, field_type, starts }),
    deleteVariable: (table: ArgsOf<'delete_variable'>['table'], ident: ArgsOf<'delete_variable'>['ident']) => call('delete_variable', { table, ident }),
    deleteMacro: (table: ArgsOf<'delete_macro'>['table'], name: ArgsOf<'delete_macro'>['name']) => call('delete_macro', { table, name }),
    macroUsage: (table: ArgsOf<'macro_usage'>['table'], name: ArgsOf<'macro_usage'>['name']) => call('macro_usage', { table, name }),
    reports: () => call('list_reports'),
    saveReport: (report: ArgsOf<'save_report'>['report'], folder: ArgsOf<'save_report'>['folder'], rename_from: ArgsOf<'save_report'>['rename_from'] = null) => call('save_report', { report, folder, rename_from }),
    deleteReport: (name: ArgsOf<'delete_report'>['name']) => call('delete_report', { name }),
    runQuery: (query: ArgsOf<'run_query'>['query']) => call('run_query', { query }),
    pins: () => call('list_pins'),
    pinReport: (name: ArgsOf<'pin_report'>['name']) => call('pin_report', { name }),
    unpinReport: (name: ArgsOf<'unpin_report'>['name']) => call('unpin_report', { name }),
    queries: () => call('list_queries'),
    saveQuery: (name: ArgsOf<'save_query'>['name'], query: ArgsOf<'save_query'>['query'], rename_from: ArgsOf<'save_query'>['rename_from'] = null) => call('save_query', { name, query, rename_from }),
    deleteQuery: (name: ArgsOf<'delete_query'>['name']) => call('delete_query', { name }),
    pinQuery: (name: ArgsOf<'pin_query'>['name']) => call('pin_query', { name }),
    unpinQuery: (name: ArgsOf<'unpin_query'>['name']) => call('unpin_query', { name }),
    styles: () => call('list_styles'),
    saveStyle: (style: ArgsOf<'save_style'>['style'], rename_from: ArgsOf<'save_style'>['rename_from'] = null) => call('save_style', { style, rename_from }),
    deleteStyle: (name: ArgsOf<'delete_style'>['name']) => call('delete_style', { name }),
    relationships: () => call('list_relationships'),
    saveRelationship: (relationship: ArgsOf<'save_relationship'>['relationship']) => call('save_relationship', { relationship }),
    deleteRelationship: (name: ArgsOf<'delete_relationship'>['name'], take_dependants: ArgsOf<'delete_relationship'>['take_dependants'] = false) => call('delete_relationship', { name, take_dependants }),
    relatedRows: (relationship: ArgsOf<'related_rows'>['relationship'], table: ArgsOf<'related_rows'>['table'], id: ArgsOf<'related_rows'>['id'], sort: ArgsOf<'related_rows'>['sort'] = [], offset: ArgsOf<'related_rows'>['offset'] = 0, limit: ArgsOf<'related_rows'>['limit'] = 50) => call('related_rows', { relationship, table, id, sort, offset, limit }),
    ensureSortIndex: (table: ArgsOf<'ensure_sort_index'>['table'], field: ArgsOf<'ensure_sort_index'>['field']) => call('ensure_sort_index', { table, field }),
    restoreDeleted: (table: ArgsOf<'restore_deleted'>['table'], ids: ArgsOf<'restore_deleted'>['ids']) => call('restore_deleted', { table, ids }),
    setOwnPassword: (current: ArgsOf<'set_own_password'>['current'], password: ArgsOf<'set_own_password'>['password']) => call('set_own_password', { current, password }),
    lockRecord: (table: ArgsOf<'lock_record'>['table'], id: ArgsOf<'lock_record'>['id']) => call('lock_record', { table, id }),
    unlockRecord: (table: ArgsOf<'unlock_record'>['table'], id: ArgsOf<'unlock_record'>['id']) => call('unlock_record', { table, id }),
    catchUp: (seen: ArgsOf<'catch_up'>['seen']) => call('catch_up', { seen }),
    enterMaintenance: (force: ArgsOf<'enter_maintenance'>['force']) => call('enter_maintenance', { force }),
    leaveMaintenance: () => call('leave_maintenance'),
    recordHistory: (table: ArgsOf<'record_history'>['table'], id: ArgsOf<'record_history'>['id']) => call('record_history', { table, id }),
    messageTables: () => call('list_message_tables'),
    setUpMessages: (setup: ArgsOf<'set_up_messages'>['setup']) => call('set_up_messages', { setup }),
  };
}

/** What the engine's reader takes for one value: text, yes/no, a number of that width, null or the
 * shape, one of the names (or, where `positions`, its place among them; `otherwise`: the name any other
 * reads as), a list, a map of text keys, or a record or tagged record of `memberRecords`; a whole
 * number or a text of one (`whole`), a form label's width, a find's criterion beside its test of
 * `memberRecords`; anything, for `any`. */
export type MemberShape =
  | 'text' | 'boolean' | 'any' | 'u8' | 'u16' | 'u32' | 'u64' | 'usize' | 'i8' | 'i16' | 'i32' | 'i64' | 'f32' | 'f64'
  | 'whole' | 'label_width'
  | { nullable: MemberShape } | { names: readonly string[]; positions?: true; otherwise?: string }
  | { list: MemberShape } | { map: MemberShape } | { record: number } | { tagged: number } | { adjacent: number }
  | { criterion: number };

/** One member of a record: its name, its shape, whether it must be sent; true last where it may
 * be left out of an object but not from the end of the record's array form. */
export type MemberRule = readonly [string, MemberShape, boolean, true?];

/** A record as its reader names it, with its members; or an internally tagged one, its tag among
 * the members of its variants (null: a variant with none the reader checks); or an adjacently
 * tagged one, its tag beside its content (null: a variant without one), each variant with the
 * name a refusal gives it. */
export type MemberRecord =
  | { kind: 'record'; name: string; members: readonly MemberRule[] }
  | { kind: 'tagged'; name: string; tag: string; variants: readonly (readonly [string, MemberShape | null])[] }
  | { kind: 'adjacent'; name: string; tag: string; content: string;
      variants: readonly (readonly [string, MemberShape | null, string])[] };

/** Each command's members in the order its record declares them: the shape the engine's reader checks
 * it against and whether it must be sent (null: the command takes no arguments). */
export const commandMembers: {
  readonly [K in CommandName]: readonly MemberRule[] | null;
} = {
  ping: [['token', 'text', true]],
  describe_database: null,
  rename_database: [['display_name', 'text', true]],
  set_share_on_open: [['on', 'boolean', true]],
  list_tables: null,
  describe_table: [['table', 'text', true]],
  create_table: [['display_name', 'text', true], ['fields', { list: { record: 0 } }, true], ['import_run', { nullable: { record: 9 } }, false]],
  add_field: [['table', 'text', true], ['field', { record: 0 }, true]],
  drop_field: [['table', 'text', true], ['field', 'text', true]],
  check_formula: [['table', 'text', true], ['formula', 'text', true]],
  add_unique_together: [['table', 'text', true], ['fields', { list: 'text' }, true]],
  drop_unique_together: [['table', 'text', true], ['fields', { list: 'text' }, true]],
  set_field_unique: [['table', 'text', true], ['field', 'text', true]],
  clear_field_unique: [['table', 'text', true], ['field', 'text', true]],
  set_field_required: [['table', 'text', true], ['field', 'text', true], ['required', 'boolean', true]],
  set_field_rules: [['table', 'text', true], ['field', 'text', true], ['rules', { list: { tagged: 10 } }, true]],
  list_choices: [['table', 'text', true], ['field', 'text', true]],
  set_field_formatting: [['table', 'text', true], ['field', 'text', true], ['formatting', { list: { record: 16 } }, true]],
  set_field_shown: [['table', 'text', true], ['field', 'text', true], ['shown', { record: 17 }, true]],
  set_field_default: [['table', 'text', true], ['field', 'text', true], ['default_value', { nullable: { tagged: 5 } }, false, true], ['counts', { nullable: { record: 18 } }, false, true]],
  check_numbering: [['table', 'text', true], ['field', 'text', true], ['counts', { record: 18 }, true]],
  number_records: [['table', 'text', true], ['field', 'text', true]],
  drop_table: [['table', 'text', true]],
  rename_table: [['table', 'text', true], ['display_name', 'text', true]],
  set_table_folder: [['table', 'text', true], ['folder', { nullable: 'text' }, false, true]],
  list_apps: null,
  save_app: [['app', { record: 19 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_app: [['name', 'text', true]],
  reorder_apps: [['names', { list: 'text' }, true]],
  rename_field: [['table', 'text', true], ['field', 'text', true], ['display_name', 'text', true]],
  field_usage: [['table', 'text', true], ['field', 'text', true]],
  reorder_fields: [['table', 'text', true], ['fields', { list: 'text' }, true]],
  check_field_type: [['table', 'text', true], ['field', 'text', true], ['field_type', { tagged: 1 }, true], ['formula', { nullable: 'text' }, false], ['keep_values', 'boolean', false]],
  change_field_type: [['table', 'text', true], ['field', 'text', true], ['field_type', { tagged: 1 }, true], ['formula', { nullable: 'text' }, false], ['keep_values', 'boolean', false]],
  export_csv: [['table', 'text', true], ['find', { nullable: { record: 20 } }, false, true], ['sort', { list: { record: 24 } }, false], ['path', 'text', true], ['columns', { nullable: { list: 'text' } }, false]],
  export_csv_text: [['table', 'text', true], ['find', { nullable: { record: 20 } }, false, true], ['sort', { list: { record: 24 } }, false], ['columns', { nullable: { list: 'text' } }, false]],
  query_rows: [['table', 'text', true], ['find', { nullable: { record: 20 } }, false, true], ['sort', { list: { record: 24 } }, false], ['offset', 'u64', false], ['limit', 'u32', true], ['early', 'boolean', false]],
  found_ids: [['table', 'text', true], ['find', { nullable: { record: 20 } }, false, true], ['sort', { list: { record: 24 } }, false]],
  read_records: [['table', 'text', true], ['ids', { list: 'i64' }, true]],
  locate_record: [['table', 'text', true], ['id', 'i64', true], ['find', { nullable: { record: 20 } }, false, true], ['sort', { list: { record: 24 } }, false], ['made', { nullable: 'text' }, false, true]],
  list_finds: [['table', 'text', true]],
  save_find: [['table', 'text', true], ['name', 'text', true], ['find', { record: 20 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_find: [['table', 'text', true], ['name', 'text', true]],
  find_usage: [['table', 'text', true], ['name', 'text', true]],
  list_forms: [['table', 'text', true]],
  save_form: [['table', 'text', true], ['form', { record: 25 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_form: [['table', 'text', true], ['name', 'text', true]],
  list_grids: [['table', 'text', true]],
  save_grid: [['table', 'text', true], ['grid', { record: 55 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_grid: [['table', 'text', true], ['name', 'text', true]],
  list_variables: [['table', 'text', true]],
  save_variable: [['table', 'text', true], ['ident', { nullable: 'text' }, false, true], ['name', 'text', true], ['field_type', { tagged: 1 }, true], ['starts', { nullable: { adjacent: 7 } }, false, true]],
  delete_variable: [['table', 'text', true], ['ident', 'text', true]],
  variable_usage: [['table', 'text', true], ['ident', 'text', true]],
  list_macros: [['table', 'text', true]],
  save_macro: [['table', 'text', true], ['macro', { record: 57 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_macro: [['table', 'text', true], ['name', 'text', true]],
  macro_usage: [['table', 'text', true], ['name', 'text', true]],
  list_reports: null,
  save_report: [['report', { record: 58 }, true], ['folder', { nullable: 'text' }, false, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_report: [['name', 'text', true]],
  run_report: [['report', { record: 58 }, true], ['answers', { list: { adjacent: 7 } }, false], ['found', { nullable: { record: 20 } }, false]],
  run_query: [['query', { record: 73 }, true]],
  list_pins: null,
  pin_report: [['name', 'text', true]],
  unpin_report: [['name', 'text', true]],
  list_queries: null,
  save_query: [['name', 'text', true], ['query', { record: 73 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_query: [['name', 'text', true]],
  query_usage: [['name', 'text', true]],
  pin_query: [['name', 'text', true]],
  unpin_query: [['name', 'text', true]],
  list_styles: null,
  save_style: [['style', { record: 74 }, true], ['rename_from', { nullable: 'text' }, false, true]],
  delete_style: [['name', 'text', true]],
  list_relationships: null,
  save_relationship: [['relationship', { record: 75 }, true]],
  delete_relationship: [['name', 'text', true], ['take_dependants', 'boolean', false]],
  related_rows: [['relationship', 'text', true], ['table', 'text', true], ['id', 'i64', true], ['sort', { list: { record: 24 } }, false], ['offset', 'u64', false], ['limit', 'u32', true]],
  ensure_sort_index: [['table', 'text', true], ['field', 'text', true]],
  commit_edit: [['table', 'text', true], ['edits', { list: { tagged: 77 } }, true], ['import_run', { nullable: { record: 9 } }, false], ['refuse_stranding', 'boolean', false], ['rehearse', 'boolean', false]],
  restore_deleted: [['table', 'text', true], ['ids', { list: 'i64' }, true]],
  fill_field: [['table', 'text', true], ['find', { nullable: { record: 20 } }, false, true], ['field', 'text', true], ['formula', 'text', true], ['expect', 'u64', true]],
  list_users: null,
  create_user: [['login', 'text', true], ['display_name', 'text', true], ['password', 'text', true], ['role', 'text', true]],
  set_password: [['user_id', 'i64', true], ['password', 'text', true]],
  set_own_password: [['current', 'text', true], ['password', 'text', true]],
  set_user_active: [['user_id', 'i64', true], ['active', 'boolean', true]],
  set_user_role: [['user_id', 'i64', true], ['role', 'text', true]],
  delete_user: [['user_id', 'i64', true]],
  list_roles: null,
  describe_role: [['role', 'text', true]],
  grant: [['role', 'text', true], ['table', 'text', true], ['permissions', { record: 81 }, true], ['filter', { nullable: 'text' }, false], ['field_access', { map: { names: ['read_only', 'hidden'], positions: true } }, false]],
  grant_app: [['role', 'text', true], ['app', 'text', true], ['permissions', { record: 81 }, true]],
  lock_record: [['table', 'text', true], ['id', 'i64', true]],
  unlock_record: [['table', 'text', true], ['id', 'i64', true]],
  catch_up: [['seen', 'u64', true]],
  enter_maintenance: [['force', 'boolean', false]],
  leave_maintenance: null,
  list_devices: null,
  revoke_device: [['device_id', 'i64', true]],
  record_history: [['table', 'text', true], ['id', 'i64', true]],
  table_history: [['table', 'text', true], ['since', { nullable: 'text' }, false, true], ['page', 'u32', false]],
  sign_ins: [['since', { nullable: 'text' }, false], ['page', 'u32', false]],
  list_message_tables: null,
  set_up_messages: [['setup', { record: 82 }, true]],
  read_messages: [['table', 'text', true], ['files', { list: { record: 89 } }, true], ['record', { nullable: 'i64' }, false, true]],
  add_messages: [['table', 'text', true], ['files', { list: { record: 89 } }, true], ['record', { nullable: 'i64' }, false, true]],
  read_original: [['table', 'text', true], ['id', 'i64', true]],
  request_state: [['link', 'u64', true], ['request', 'u64', true]],
};

/** The records the shapes of `commandMembers` name by their place. */
export const memberRecords: readonly MemberRecord[] = [
  { kind: 'record', name: 'struct NewField', members: [['display_name', 'text', true], ['field_type', { tagged: 1 }, true], ['required', 'boolean', false], ['unique', 'boolean', false], ['formula', { nullable: 'text' }, false], ['default_value', { nullable: { tagged: 5 } }, false]] }, // 0
  { kind: 'tagged', name: 'internally tagged enum FieldType', tag: 'kind', variants: [['text', { record: 2 }], ['memo', null], ['integer', null], ['number', null], ['decimal', { record: 3 }], ['boolean', null], ['date', null], ['time', null], ['timestamp', null]] }, // 1
  { kind: 'record', name: 'struct variant FieldType::Text', members: [['max_len', { nullable: 'u32' }, false, true]] }, // 2
  { kind: 'record', name: 'struct variant FieldType::Decimal', members: [['scale', 'u8', true], ['currency', { nullable: { record: 4 } }, false]] }, // 3
  { kind: 'record', name: 'struct Currency', members: [['symbol', 'text', true], ['after', 'boolean', false], ['places', 'u8', false], ['brackets', 'boolean', false]] }, // 4
  { kind: 'tagged', name: 'internally tagged enum FieldDefault', tag: 'default', variants: [['value', { record: 6 }], ['today', null], ['now', null], ['expression', { record: 8 }]] }, // 5
  { kind: 'record', name: 'struct variant FieldDefault::Value', members: [['value', { adjacent: 7 }, true]] }, // 6
  { kind: 'adjacent', name: 'adjacently tagged enum Value', tag: 'type', content: 'value', variants: [['null', null, 'unit variant Value::Null'], ['text', 'text', 'unit variant Value::Text'], ['integer', 'whole', 'unit variant Value::Integer'], ['number', 'f64', 'unit variant Value::Number'], ['boolean', 'boolean', 'unit variant Value::Boolean'], ['decimal', 'text', 'unit variant Value::Decimal'], ['date', 'text', 'unit variant Value::Date'], ['time', 'text', 'unit variant Value::Time'], ['timestamp', 'text', 'unit variant Value::Timestamp']] }, // 7
  { kind: 'record', name: 'struct variant FieldDefault::Expression', members: [['sql', 'text', true]] }, // 8
  { kind: 'record', name: 'struct ImportProgress', members: [['file', 'text', true], ['rows', 'u64', true]] }, // 9
  { kind: 'tagged', name: 'internally tagged enum Rule', tag: 'rule', variants: [['between', { record: 11 }], ['one_of', { record: 12 }], ['must_be_true', { record: 15 }]] }, // 10
  { kind: 'record', name: 'struct variant Rule::Between', members: [['from', { nullable: { adjacent: 7 } }, false], ['to', { nullable: { adjacent: 7 } }, false]] }, // 11
  { kind: 'record', name: 'struct variant Rule::OneOf', members: [['values', { list: { adjacent: 7 } }, true], ['several', 'boolean', false], ['from', { nullable: { record: 13 } }, false]] }, // 12
  { kind: 'record', name: 'struct ListFrom', members: [['table', 'text', true], ['field', 'text', true], ['when', { nullable: { record: 14 } }, false], ['order_by', { nullable: 'text' }, false], ['only', 'boolean', false]] }, // 13
  { kind: 'record', name: 'struct ListWhen', members: [['field', 'text', true], ['value', { adjacent: 7 }, true]] }, // 14
  { kind: 'record', name: 'struct variant Rule::MustBeTrue', members: [['formula', 'text', true]] }, // 15
  { kind: 'record', name: 'struct Highlight', members: [['when', 'text', true], ['style', 'text', true]] }, // 16
  { kind: 'record', name: 'struct Shown', members: [['separator', 'boolean', false], ['date', { names: ['year', 'month_year', 'day'], positions: true, otherwise: 'day' }, false]] }, // 17
  { kind: 'record', name: 'struct Counter', members: [['start', 'i64', true], ['step', 'i64', true], ['letters', 'text', false], ['digits', 'u8', false], ['next', { nullable: 'i64' }, false]] }, // 18
  { kind: 'record', name: 'struct App', members: [['name', 'text', true], ['tables', { list: 'text' }, true]] }, // 19
  { kind: 'record', name: 'struct Find', members: [['requests', { list: { record: 21 } }, false]] }, // 20
  { kind: 'record', name: 'struct Request', members: [['criteria', { list: { criterion: 22 } }, false], ['omit', 'boolean', false]] }, // 21
  { kind: 'adjacent', name: 'adjacently tagged enum Test', tag: 'test', content: 'value', variants: [['is', { adjacent: 7 }, 'unit variant Test::Is'], ['is_not', { adjacent: 7 }, 'unit variant Test::IsNot'], ['less_than', { adjacent: 7 }, 'unit variant Test::LessThan'], ['at_most', { adjacent: 7 }, 'unit variant Test::AtMost'], ['more_than', { adjacent: 7 }, 'unit variant Test::MoreThan'], ['at_least', { adjacent: 7 }, 'unit variant Test::AtLeast'], ['between', { record: 23 }, 'unit variant Test::Between'], ['contains', 'text', 'unit variant Test::Contains'], ['starts_with', 'text', 'unit variant Test::StartsWith'], ['ends_with', 'text', 'unit variant Test::EndsWith'], ['matches', 'text', 'unit variant Test::Matches'], ['empty', null, 'unit variant Test::Empty'], ['not_empty', null, 'unit variant Test::NotEmpty']] }, // 22
  { kind: 'record', name: 'struct variant Test::Between', members: [['from', { adjacent: 7 }, true], ['to', { adjacent: 7 }, true]] }, // 23
  { kind: 'record', name: 'struct SortKey', members: [['field', 'text', true], ['descending', 'boolean', false]] }, // 24
  { kind: 'record', name: 'struct Form', members: [['name', 'text', true], ['width', 'u16', false], ['items', { list: { tagged: 26 } }, false], ['when_opened', { nullable: 'text' }, false], ['when_new', { nullable: 'text' }, false]] }, // 25
  { kind: 'tagged', name: 'internally tagged enum Item', tag: 'item', variants: [['field', { record: 27 }], ['text', { record: 29 }], ['box', { record: 31 }], ['related', { record: 32 }], ['button', { record: 33 }]] }, // 26
  { kind: 'record', name: 'struct variant Item::Field', members: [['field', 'text', true], ['at', { record: 28 }, true], ['label', { nullable: 'text' }, false], ['label_at', { names: ['above', 'left', 'hidden'] }, false], ['style_name', { nullable: 'text' }, false], ['via', { nullable: 'text' }, false], ['read_only', 'boolean', false], ['label_width', 'label_width', false], ['several', 'boolean', false]] }, // 27
  { kind: 'record', name: 'struct Rect', members: [['x', 'u16', true], ['y', 'u16', true], ['w', 'u16', true], ['h', 'u16', true]] }, // 28
  { kind: 'record', name: 'struct variant Item::Text', members: [['text', 'text', true], ['at', { record: 28 }, true], ['style', { names: ['heading', 'subheading', 'normal'] }, false], ['style_name', { nullable: 'text' }, false], ['variable', { nullable: { record: 30 } }, false]] }, // 29
  { kind: 'record', name: 'struct VariableBox', members: [['ident', 'text', true], ['label', { nullable: 'text' }, false], ['label_at', { names: ['above', 'left', 'hidden'] }, false], ['label_width', 'label_width', false]] }, // 30
  { kind: 'record', name: 'struct variant Item::Box', members: [['at', { record: 28 }, true]] }, // 31
  { kind: 'record', name: 'struct variant Item::Related', members: [['relationship', 'text', true], ['columns', { list: 'text' }, false], ['at', { record: 28 }, true], ['sort', { nullable: { record: 24 } }, false], ['read_only', 'boolean', false]] }, // 32
  { kind: 'record', name: 'struct variant Item::Button', members: [['label', 'text', true], ['at', { record: 28 }, true], ['steps', { list: { tagged: 34 } }, false]] }, // 33
  { kind: 'tagged', name: 'internally tagged enum Step', tag: 'step', variants: [['show_form', { record: 35 }], ['go_to_record', { record: 36 }], ['run_find', { record: 37 }], ['show_all', null], ['sort_by', { record: 38 }], ['preview_report', { record: 39 }], ['set_field', { record: 40 }], ['open_link', { record: 41 }], ['delete_record', null], ['export_records', { record: 42 }], ['only_if', { record: 44 }], ['fill_field', { record: 45 }], ['run_macro', { record: 46 }], ['save_record', null], ['show_related', { record: 47 }], ['print_report', { record: 48 }], ['show_message', { record: 49 }], ['go_to_field', { record: 50 }], ['open_summary', { record: 51 }], ['duplicate_record', null], ['run_macro_if', { record: 52 }], ['for_each_record', { record: 53 }], ['find_again', null], ['open_table', { record: 54 }]] }, // 34
  { kind: 'record', name: 'struct variant Step::ShowForm', members: [['form', { nullable: 'text' }, false], ['grid', { nullable: 'text' }, false]] }, // 35
  { kind: 'record', name: 'struct variant Step::GoToRecord', members: [['which', { names: ['first', 'previous', 'next', 'last', 'new'] }, true]] }, // 36
  { kind: 'record', name: 'struct variant Step::RunFind', members: [['name', 'text', true]] }, // 37
  { kind: 'record', name: 'struct variant Step::SortBy', members: [['field', 'text', true], ['descending', 'boolean', false]] }, // 38
  { kind: 'record', name: 'struct variant Step::PreviewReport', members: [['name', 'text', true]] }, // 39
  { kind: 'record', name: 'struct variant Step::SetField', members: [['field', 'text', true], ['formula', 'text', true]] }, // 40
  { kind: 'record', name: 'struct variant Step::OpenLink', members: [['formula', 'text', true]] }, // 41
  { kind: 'record', name: 'struct variant Step::ExportRecords', members: [['web_page', { nullable: { record: 43 } }, false]] }, // 42
  { kind: 'record', name: 'struct WebPageExport', members: [['report', 'text', true], ['path', 'text', true]] }, // 43
  { kind: 'record', name: 'struct variant Step::OnlyIf', members: [['when', 'text', true], ['variable_step', { nullable: { tagged: 34 } }, false]] }, // 44
  { kind: 'record', name: 'struct variant Step::FillField', members: [['field', 'text', true], ['formula', 'text', true]] }, // 45
  { kind: 'record', name: 'struct variant Step::RunMacro', members: [['name', 'text', true]] }, // 46
  { kind: 'record', name: 'struct variant Step::ShowRelated', members: [['relationship', 'text', true], ['form', { nullable: 'text' }, false]] }, // 47
  { kind: 'record', name: 'struct variant Step::PrintReport', members: [['name', 'text', true]] }, // 48
  { kind: 'record', name: 'struct variant Step::ShowMessage', members: [['formula', 'text', true]] }, // 49
  { kind: 'record', name: 'struct variant Step::GoToField', members: [['field', 'text', true]] }, // 50
  { kind: 'record', name: 'struct variant Step::OpenSummary', members: [['name', 'text', true]] }, // 51
  { kind: 'record', name: 'struct variant Step::RunMacroIf', members: [['when', 'text', true], ['then', 'text', true], ['otherwise', { nullable: 'text' }, false]] }, // 52
  { kind: 'record', name: 'struct variant Step::ForEachRecord', members: [['name', 'text', true]] }, // 53
  { kind: 'record', name: 'struct variant Step::OpenTable', members: [['table', 'text', true], ['form', { nullable: 'text' }, false], ['find', { nullable: 'text' }, false], ['app', { nullable: 'text' }, false]] }, // 54
  { kind: 'record', name: 'struct Grid', members: [['name', 'text', true], ['columns', { list: { record: 56 } }, false]] }, // 55
  { kind: 'record', name: 'struct Column', members: [['field', 'text', true], ['width', { nullable: 'u16' }, false]] }, // 56
  { kind: 'record', name: 'struct Macro', members: [['name', 'text', true], ['steps', { list: { tagged: 34 } }, false], ['key', { nullable: 'text' }, false]] }, // 57
  { kind: 'record', name: 'struct Report', members: [['name', 'text', true], ['table', 'text', true], ['title', { nullable: 'text' }, false], ['page', { record: 59 }, false], ['layout', { tagged: 60 }, true], ['records', { adjacent: 70 }, false], ['found_set', 'boolean', false], ['every_record', 'boolean', false], ['sort', { list: { record: 71 } }, false], ['parameters', { list: { record: 72 } }, false], ['text_pt', { nullable: 'f64' }, false], ['web_template', { nullable: 'text' }, false], ['web_saved_to', { nullable: 'text' }, false]] }, // 58
  { kind: 'record', name: 'struct Page', members: [['paper', { names: ['a4', 'letter', 'legal'], positions: true }, false], ['orientation', { names: ['portrait', 'landscape'], positions: true }, false], ['margin_mm', 'f32', false]] }, // 59
  { kind: 'tagged', name: 'internally tagged enum Layout', tag: 'layout', variants: [['list', { record: 61 }], ['certificate', { record: 64 }], ['labels', { record: 65 }], ['letter', { record: 67 }], ['crosstab', { record: 68 }], ['chart', { record: 69 }]] }, // 60
  { kind: 'record', name: 'struct variant Layout::List', members: [['columns', { list: { record: 62 } }, true], ['group_by', { nullable: 'text' }, false], ['totals', { list: { record: 63 } }, false]] }, // 61
  { kind: 'record', name: 'struct Column', members: [['via', { nullable: 'text' }, false], ['field', 'text', true], ['heading', { nullable: 'text' }, false], ['width', 'u16', false]] }, // 62
  { kind: 'record', name: 'struct Total', members: [['field', 'text', true], ['summary', { names: ['count', 'sum', 'average', 'least', 'greatest'], positions: true }, true], ['label', { nullable: 'text' }, false], ['shade', { nullable: { names: ['yellow', 'green', 'blue', 'grey'], positions: true } }, false]] }, // 63
  { kind: 'record', name: 'struct variant Layout::Certificate', members: [['form', { record: 25 }, true]] }, // 64
  { kind: 'record', name: 'struct variant Layout::Labels', members: [['text', 'text', true], ['sheet', { record: 66 }, true]] }, // 65
  { kind: 'record', name: 'struct LabelSheet', members: [['columns', 'u8', true], ['rows', 'u8', true], ['label_w_mm', 'f32', true], ['label_h_mm', 'f32', true], ['margin_top_mm', 'f32', true], ['margin_left_mm', 'f32', true], ['gap_x_mm', 'f32', false], ['gap_y_mm', 'f32', false], ['order', { names: ['across', 'down'], positions: true }, false]] }, // 66
  { kind: 'record', name: 'struct variant Layout::Letter', members: [['text', 'text', true]] }, // 67
  { kind: 'record', name: 'struct variant Layout::Crosstab', members: [['down', 'text', true], ['across', 'text', true], ['cell', { record: 63 }, true], ['down_inner', { list: 'text' }, false], ['across_inner', { list: 'text' }, false], ['subtotals', 'boolean', false], ['more', { list: { record: 63 } }, false], ['side_by_side', 'boolean', false], ['last_columns', { nullable: 'u16' }, false], ['row_totals', { nullable: { names: ['total', 'average', 'both', 'neither'], positions: true } }, false], ['average_label', { nullable: 'text' }, false], ['shade_total_rows', { nullable: { names: ['yellow', 'green', 'blue', 'grey'], positions: true } }, false]] }, // 68
  { kind: 'record', name: 'struct variant Layout::Chart', members: [['kind', { names: ['bar', 'line', 'pie'], positions: true }, true], ['label', 'text', true], ['cell', { record: 63 }, true]] }, // 69
  { kind: 'adjacent', name: 'adjacently tagged enum Records', tag: 'records', content: 'value', variants: [['all', null, 'unit variant Records::All'], ['saved', 'text', 'unit variant Records::Saved'], ['only', { record: 20 }, 'unit variant Records::Only']] }, // 70
  { kind: 'record', name: 'struct SortBy', members: [['field', 'text', true], ['descending', 'boolean', false]] }, // 71
  { kind: 'record', name: 'struct Parameter', members: [['ask', 'text', true], ['field', 'text', true], ['test', { names: ['is', 'contains', 'at_least', 'at_most', 'more_than', 'less_than'], positions: true }, true]] }, // 72
  { kind: 'record', name: 'struct Query', members: [['table', 'text', true], ['group_by', { list: 'text' }, false], ['summaries', { list: { record: 63 } }, false], ['find', { nullable: { record: 20 } }, false], ['sort', { list: { record: 71 } }, false]] }, // 73
  { kind: 'record', name: 'struct Style', members: [['name', 'text', true], ['size_pt', 'u8', true], ['bold', 'boolean', false], ['italic', 'boolean', false], ['align', { names: ['left', 'center', 'right'] }, false], ['color', 'text', false]] }, // 74
  { kind: 'record', name: 'struct Relationship', members: [['name', 'text', true], ['from', { record: 76 }, true], ['to', { record: 76 }, true]] }, // 75
  { kind: 'record', name: 'struct Side', members: [['table', 'text', true], ['fields', { list: 'text' }, true]] }, // 76
  { kind: 'tagged', name: 'internally tagged enum RowEdit', tag: 'edit', variants: [['insert', { record: 78 }], ['update', { record: 79 }], ['delete', { record: 80 }]] }, // 77
  { kind: 'record', name: 'struct variant RowEdit::Insert', members: [['values', { map: { adjacent: 7 } }, true]] }, // 78
  { kind: 'record', name: 'struct variant RowEdit::Update', members: [['id', 'i64', true], ['version', 'i64', true], ['values', { map: { adjacent: 7 } }, true]] }, // 79
  { kind: 'record', name: 'struct variant RowEdit::Delete', members: [['id', 'i64', true], ['version', 'i64', true]] }, // 80
  { kind: 'record', name: 'struct TablePermissions', members: [['read', 'boolean', true], ['create', 'boolean', true], ['update', 'boolean', true], ['delete', 'boolean', true]] }, // 81
  { kind: 'record', name: 'struct MessageSetup', members: [['customers', 'text', true], ['key', 'text', true], ['name', 'text', true], ['join_name', 'text', true], ['names', { record: 83 }, true], ['addresses', { list: { tagged: 84 } }, true], ['label', { nullable: 'text' }, false], ['keeps_originals', 'boolean', true], ['form', { nullable: 'text' }, false], ['adopt', { nullable: { record: 87 } }, false]] }, // 82
  { kind: 'record', name: 'struct MessageFieldNames', members: [['key', 'text', true], ['sent', 'text', true], ['from', 'text', true], ['to', 'text', true], ['cc', 'text', true], ['subject', 'text', true], ['text', 'text', true], ['attachments', 'text', true], ['message_id', 'text', true]] }, // 83
  { kind: 'tagged', name: 'internally tagged enum AddressSource', tag: 'source', variants: [['field', { record: 85 }], ['related', { record: 86 }]] }, // 84
  { kind: 'record', name: 'struct variant AddressSource::Field', members: [['field', 'text', true]] }, // 85
  { kind: 'record', name: 'struct variant AddressSource::Related', members: [['relationship', 'text', true], ['field', 'text', true]] }, // 86
  { kind: 'record', name: 'struct Adopted', members: [['table', 'text', true], ['fields', { record: 88 }, true]] }, // 87
  { kind: 'record', name: 'struct MessageFields', members: [['sent', 'text', true], ['from', 'text', true], ['to', 'text', true], ['cc', 'text', true], ['subject', 'text', true], ['text', 'text', true], ['attachments', 'text', true], ['message_id', 'text', true]] }, // 88
  { kind: 'record', name: 'struct MessageFile', members: [['name', 'text', true], ['bytes', 'text', true]] }, // 89
];
