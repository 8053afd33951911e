// Refusals of a web-page save, and their texts in the person's language.
import type { Translate } from '../../i18n';

export const refusalKinds = ['not_html', 'not_chosen', 'template_not_chosen', 'template_unreadable', 'template', 'write_failed'] as const;
export const templateProblems = [
  'unclosed',
  'end_without_each',
  'nested',
  'open_placeholder',
  'unknown_name',
  'field_outside',
  'report_inside',
  'unknown_filter',
  'inside_tag',
  'inside_script',
  'unquoted',
  'code_attribute',
] as const;

export const webPageRefusalKeys = [...refusalKinds.map((k) => `webPage.refused.${k}`), ...templateProblems.map((p) => `webPage.template.${p}`)];

export interface TemplateProblem {
  line: number;
  problem: (typeof templateProblems)[number];
  name: string | null;
}

export interface WebPageRefusal {
  refused: (typeof refusalKinds)[number];
  message: string;
  path: string;
  template: TemplateProblem | null;
}

export class WebPageRefusalError extends Error {
  override name = 'WebPageRefusalError';
  constructor(readonly refusal: WebPageRefusal) {
    super(refusal.message);
  }
}

/** The refusal an error value is, or null. */
export function asWebPageRefusal(value: unknown): WebPageRefusal | null {
  if (value instanceof WebPageRefusalError) return value.refusal;
  if (typeof value === 'object' && value !== null && 'refused' in value && 'message' in value) return value as WebPageRefusal;
  return null;
}

export function webPageRefusalText(refusal: WebPageRefusal, translate: Translate): string {
  if (refusal.refused === 'template' && refusal.template) {
    return translate(`webPage.template.${refusal.template.problem}`, {
      line: refusal.template.line,
      name: `{{${refusal.template.name ?? ''}}}`,
      open: '<!--each record-->',
      close: '<!--end each-->',
      report: '{{report}}',
      example: '{{Field name|link}}',
      script: '<script>',
      style: '<style>',
    });
  }
  return translate(`webPage.refused.${refusal.refused}`, { path: refusal.path });
}
