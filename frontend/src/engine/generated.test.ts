// The printed engine types: a sender may leave out what the engine's reader defaults, every record
// the engine writes can be sent back as it is, and each request pairs a command with its own arguments.
// These are checked when the page's types are checked.
import { describe, expectTypeOf, it } from 'vitest';
import type {
  ArgsOf,
  EngineCommand,
  EngineResponse,
  FieldType,
  FieldTypeInput,
  Find,
  FindInput,
  Report,
  ReportInput,
  SortKey,
  SortKeyInput,
  TableDef,
} from '../wire/generated/commands';

describe('the printed engine types', () => {
  it('let a sender leave out what the reader defaults, and only that', () => {
    expectTypeOf<{ kind: 'text' }>().toExtend<FieldTypeInput>();
    expectTypeOf<{ kind: 'text' }>().not.toExtend<FieldType>();
    expectTypeOf<{ field: string }>().toExtend<SortKeyInput>();
    expectTypeOf<{ field: string }>().not.toExtend<SortKey>();
    expectTypeOf<{ descending: boolean }>().not.toExtend<SortKeyInput>();
    expectTypeOf<{ kind: 'decimal' }>().not.toExtend<FieldTypeInput>();
  });

  it('take back every record the engine wrote', () => {
    expectTypeOf<FieldType>().toExtend<FieldTypeInput>();
    expectTypeOf<Find>().toExtend<FindInput>();
    expectTypeOf<Report>().toExtend<ReportInput>();
  });

  it('pair each command with its own arguments and each answer with its data', () => {
    expectTypeOf<Extract<EngineCommand, { command: 'describe_table' }>['args']>().toEqualTypeOf<ArgsOf<'describe_table'>>();
    expectTypeOf<{ command: 'list_tables' }>().toExtend<EngineCommand>();
    expectTypeOf<{ command: 'describe_table' }>().not.toExtend<EngineCommand>();
    expectTypeOf<{ command: 'describe_table'; args: { table: string } }>().toExtend<EngineCommand>();
    expectTypeOf<{ response: 'done' }>().toExtend<EngineResponse>();
    expectTypeOf<{ response: 'table'; data: TableDef }>().toExtend<EngineResponse>();
    expectTypeOf<{ response: 'table'; data: { ident: string } }>().not.toExtend<EngineResponse>();
  });
});
