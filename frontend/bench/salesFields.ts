// The fields of the sales table the report benchmarks draw.
import type { FieldDef } from '../src/wire/protocol';

export const salesFields = [
  { ident: 'region', display_name: 'Region', field_type: { kind: 'text' } },
  { ident: 'customer', display_name: 'Customer', field_type: { kind: 'text' } },
  { ident: 'day', display_name: 'Day', field_type: { kind: 'date' } },
  { ident: 'amount', display_name: 'Amount', field_type: { kind: 'decimal', scale: 2 } },
] as unknown as FieldDef[];
