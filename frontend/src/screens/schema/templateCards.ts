// What the template gallery says on each card, worked out from a template in the page's language and
// what the open database already holds.
import type { App, Style } from '../../wire/generated/commands';
import type { Translate } from '../../i18n';
import { sameTemplateName } from '../templates/build';
import { styleLookDifferences } from '../templates/styleLook';
import type { AppTemplate } from '../templates/template';
import { templateCounts } from '../templates/translate';

export interface TemplateCard {
  key: string;
  name: string;
  description: string;
  tables: string;
  includes: string | null;
  shares: string | null;
  /** The app of the template's name the database already has. */
  here: App | null;
}

const countNames = ['tables', 'forms', 'reports', 'finds', 'queries'] as const;

/** The keys of the counted parts, listed for the catalogue checks. */
export const templateCountKeys = countNames.map((k) => `designer.templates.count.${k}`);

/** The template's parts counted in words: tables always, the others when there are any. */
export function templateParts(template: AppTemplate, t: Translate): string {
  const counts = templateCounts(template);
  const parts = countNames.filter((k) => k === 'tables' || counts[k] > 0);
  return parts.map((k) => t(`designer.templates.count.${k}`, { count: counts[k] })).join(t('host.listSeparator'));
}

export function templateCard(template: AppTemplate, t: Translate, apps: readonly App[], tables: readonly { display_name: string }[]): TemplateCard {
  const counts = templateCounts(template);
  const separator = t('host.listSeparator');
  const here = apps.find((a) => sameTemplateName(a.name, template.name)) ?? null;
  const shared = here ? [] : template.tables.filter((table) => tables.some((s) => sameTemplateName(s.display_name, table.name))).map((table) => table.name);
  return {
    key: template.key,
    name: template.name,
    description: template.description,
    tables: t('designer.templates.tables', { names: template.tables.map((table) => table.name).join(separator) }),
    includes: counts.forms > 0 || counts.reports > 0 ? t('designer.templates.includes', { parts: templateParts(template, t) }) : null,
    shares: shared.length > 0 ? t('designer.templates.shares', { names: shared.map((n) => `“${n}”`).join(separator), count: shared.length }) : null,
    here,
  };
}

/** The note on a style the database kept in its own look. */
export function keptStyleLine(kept: { name: string; ours: Style; theirs: Style }, t: Translate): string {
  const separator = t('host.listSeparator');
  const [ours, theirs] = styleLookDifferences(kept.ours, kept.theirs);
  const words = (parts: typeof ours) => parts.map(([key, params]) => t(key, params)).join(separator);
  return t('designer.templates.styleKept', { name: kept.name, ours: words(ours), theirs: words(theirs) });
}
