// A report that reads a field the acting person's role hides: refused in words that say so, as the host's
// are. Run, it cannot be run for them; saved over, renamed or deleted by them, its hidden parts would be gone
// for everyone, so only someone who sees the field may change it.
import type { Report } from '../../../wire/generated/commands';
import type { EngineCore } from '../ground/engineCore';
import { layoutReadFields } from '../designs/designFieldUses';
import { invalid, refuse, said } from '../value/refusals';

export function checkReportSight(e: EngineCore, report: Report, change: boolean): void {
  if (!e.state.tables.has(report.table)) return;
  const hidden = e.hiddenFields(report.table);
  if (hidden.size === 0) return;
  const reads = [...layoutReadFields(report.layout), ...report.sort.map((s) => s.field), ...report.parameters.map((p) => p.field)];
  if (!reads.some((f) => hidden.has(f))) return;
  const name = report.name.trim();
  const table = e.table(report.table).def.display_name;
  if (change) {
    refuse(
      invalid(
        `'${name}' uses a field of '${table}' that your role does not show, so only someone whose role shows it can change or delete this report`,
        said('design.reportFieldHiddenKept', { name, table }),
      ),
    );
  }
  refuse(
    invalid(
      `'${name}' uses a field of '${table}' that your role does not show, so it cannot be run for you \u2014 someone whose role shows that field can run it`,
      said('design.reportFieldHidden', { name, table }),
    ),
  );
}
