// The window title: "Velkora", the database's display name and the screen part, joined by " | ".
import { t } from '../i18n';
import type { View } from './window/navigation.svelte';
import { screenWord } from './back.svelte';

const words = ['TABLE', 'FIND', 'FORM', 'GRID', 'MACRO', 'REPORT', 'QUERY', 'SCHEMA'] as const;
export const titleKeys = words.map((w) => `title.${w}`);

export interface TitleFacts {
  database: string | null;
  view: View;
  tableName: (ident: string) => string;
  findName: string | null;
  reportName: string | null;
  macroName: string | null;
  formName: string | null;
}

function part(word: (typeof words)[number], name: string | null | undefined): string | null {
  const trimmed = (name ?? '').trim();
  return trimmed === '' ? null : `${t(`title.${word}`)} ${trimmed}`;
}

export function screenPart(f: TitleFacts): string | null {
  const v = f.view;
  const table = v.table ? f.tableName(v.table) : null;
  switch (v.screen) {
    case 'table':
    case 'preview':
      if (v.form) return part('FORM', v.form);
      if (v.grid) return part('GRID', v.grid);
      if (f.findName) return part('FIND', f.findName);
      return part('TABLE', table);
    case 'find':
      return part('FIND', t('sidebar.findRecords'));
    case 'messages':
      return part('TABLE', table);
    case 'query':
      return v.query ? part('QUERY', v.query) : part('TABLE', table);
    case 'schema':
      if (v.creating) return part('TABLE', t('sidebar.newTable'));
      return part('SCHEMA', table ?? t('screen.schema'));
    case 'forms':
      return part('FORM', f.formName ?? t('sidebar.designForm'));
    case 'macros':
      return part('MACRO', f.macroName ?? v.macro ?? t('sidebar.createMacro'));
    case 'reports':
      return part('REPORT', f.reportName ?? t('sidebar.designReport'));
    default:
      return t(`screen.${screenWord(v.screen)}`);
  }
}

export function windowTitle(f: TitleFacts): string {
  if (!f.database) return 'Velkora';
  const screen = screenPart(f);
  return ['Velkora', f.database, ...(screen ? [screen] : [])].join(' | ');
}
