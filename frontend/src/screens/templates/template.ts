// The template record: an app's design without its records, every part naming the others by display name.
import type {
  Counter,
  FieldDefault,
  FieldType,
  FindInput,
  Form,
  Highlight,
  QueryInput,
  ReportInput,
  Rule,
  Shown,
  Step,
  Style,
  Summary,
} from '../../wire/generated/commands';

export interface TemplateField {
  name: string;
  type: FieldType;
  required?: boolean;
  unique?: boolean;
  starts?: FieldDefault;
  counts?: Counter;
  formula?: string;
  oneOf?: string[];
  rules?: Rule[];
  highlights?: Highlight[];
  shown?: Shown;
}

export interface TemplateTable {
  name: string;
  fields: TemplateField[];
  folder?: string;
  uniqueTogether?: string[][];
}

/** A relationship: a table name followed by its joined field names, on each side. */
export interface TemplateJoin {
  name: string;
  from: string[];
  to: string[];
}

export interface TemplateFind {
  table: string;
  name: string;
  where: unknown[][];
  exact?: FindInput;
}

export interface TemplateForm {
  table: string;
  name: string;
  rows: (string | [string, string])[][];
  heading?: string;
  related?: { join: string; columns: string[] };
  exact?: Form;
}

export interface TemplateReport {
  table: string;
  name: string;
  folder?: string;
  columns: string[];
  groupBy?: string;
  totals?: [string, Summary][];
  records?: string;
  sort?: (string | boolean)[];
  pin?: boolean;
  exact?: ReportInput;
}

export interface TemplateQuery {
  table: string;
  name: string;
  groupBy: string[];
  summaries: [string, Summary][];
  pin?: boolean;
  exact?: QueryInput;
}

export interface TemplateMacro {
  table: string;
  name: string;
  steps: Step[];
}

export interface TemplateGrid {
  table: string;
  name: string;
  columns: { field: string; width?: number }[];
}

export interface TemplateVariable {
  table: string;
  name: string;
  field_type: FieldType;
  starts?: unknown;
}

/** A message table: its fields by name, filed against the customers table through one of the joins. */
export interface TemplateMessages {
  table: string;
  customers: string;
  join: string;
  fields: { sent: string; from: string; to: string; cc: string; subject: string; text: string; attachments: string; message_id: string };
  /** A field of the customers table, or a field of a table joined to it. */
  addresses: { join?: string; field: string }[];
  label?: string;
  keepsOriginals?: boolean;
}

export interface AppTemplate {
  key: string;
  name: string;
  description: string;
  tables: TemplateTable[];
  joins: TemplateJoin[];
  styles?: Style[];
  finds?: TemplateFind[];
  forms?: TemplateForm[];
  reports?: TemplateReport[];
  queries?: TemplateQuery[];
  macros?: TemplateMacro[];
  grids?: TemplateGrid[];
  variables?: TemplateVariable[];
  messages?: TemplateMessages[];
}

/** The keys of a template in the order a file writes them. */
export const templateOrder = [
  'key',
  'name',
  'description',
  'tables',
  'joins',
  'styles',
  'finds',
  'forms',
  'reports',
  'queries',
  'macros',
  'grids',
  'variables',
  'messages',
] as const;
