// The engine's answers about a table's design: what a formula means, what reads a field, and what
// changing a field's type or formula would do.
import type { FieldType, Said, Value, Whole } from './protocol';

/** The `formula` answer of `check_formula`. */
export interface FormulaMeaning {
  field_type: FieldType;
  describes: string;
  uses: string[];
  summarises: string[];
}

export interface SummaryUse {
  table: string;
  field: string;
}

/** A test step that reads the field: on a form's button, or in a saved macro (form null). */
export interface TestUse {
  form?: string | null;
  name: string;
}

export interface MessagesUse {
  customers: string;
  part: string;
}

/** The `usage` answer of `field_usage`: names of the designs that read one field, by kind. */
export interface FieldUsage {
  relationships: string[];
  calculations?: string[];
  checks?: string[];
  unique_together?: string[][];
  saved_finds: string[];
  forms: string[];
  reports: string[];
  worksheets?: string[];
  highlights?: string[];
  roles?: string[];
  summaries?: SummaryUse[];
  macros?: string[];
  tests?: TestUse[];
  grids?: string[];
  messages?: MessagesUse[];
}

/** One record whose value would change under a formula. */
export interface Difference {
  id: Whole;
  held: Value;
  works_out: Value;
}

/** The `conversion` answer of `check_field_type` and `change_field_type`. */
export interface TypeChange {
  field: string;
  from: FieldType;
  to: FieldType;
  records: Whole;
  kept: Whole;
  lost: Whole;
  examples: string[];
  blocked?: string | null;
  blocked_said?: Said | null;
  usage: FieldUsage;
  formula?: string | null;
  differ?: Whole;
  filled?: Whole;
  differences?: Difference[];
  hidden_from?: string[];
}
