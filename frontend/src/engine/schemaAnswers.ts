// The engine's answers about a table's design: what a formula means, what reads a field, and what
// changing a field's type or formula would do. Printed from the engine's records.
export type { Difference, FieldUsage, FormulaMeaning, MessagesUse, SummaryUse, TestUse, TypeChange } from '../wire/generated/commands';
