// Web pages kept in memory, for a page running without the back end.
import type { WebPagesAdapter } from '../../engine/host';

export function memoryWebPages(): WebPagesAdapter {
  const picked = new Map<string, string>();
  const templates = new Set<string>();
  const saved = new Map<string, string>();
  const pages = new Map<string, string>();
  const refuse = (refused: string, message: string, path: string) => Promise.reject({ refused, message, path, template: null });
  return {
    choose: async (suggested, report) => {
      picked.set(report.trim(), suggested);
      return suggested;
    },
    chooseTemplate: async (_report, suggested) => {
      if (suggested) templates.add(suggested);
      return suggested ?? null;
    },
    save: async (page, template, path, report) => {
      if (!/.\.html?$/i.test((path.split(/[/\\]/).at(-1) ?? '').trim())) return refuse('not_html', `${path} is not a web page`, path);
      if (picked.get(report.trim()) !== path) return refuse('not_chosen', `${path} was not chosen`, path);
      if (template && !templates.has(template)) return refuse('template_not_chosen', `the template ${template} was not chosen`, template);
      const html = `<!doctype html><html lang="${(page as { lang?: string }).lang ?? 'en'}"><head><meta charset="utf-8"><title>${(page as { title?: string }).title ?? ''}</title></head><body></body></html>`;
      pages.set(path, html);
      saved.set(report.trim(), path);
      return { path, bytes: html.length };
    },
    savedTo: async (report) => saved.get(report.trim()) ?? null,
  };
}
