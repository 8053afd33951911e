// Engine messages and host failures as text in the person's language.
import type { Said } from '../wire/protocol';
import { HostError, HostUnreachable, SaidError, renderSaidError, errorSaid, toHostError } from './errors';
import { hasEnglish, language, t as pageTranslate, type Params, type Translate } from '../i18n';
import { numbersLocale } from '../values/locale';
import { readablePath } from '../wire/pathText';

const ymd = /^(\d{4})-(\d{2})-(\d{2})$/;

function prepare(translate: Translate, params: Record<string, string>, crosstab: boolean): Params {
  const work: Record<string, string> = { ...params };
  // A path may come as the program carries it, with a byte that is not text as a character of its own.
  if (typeof work.path === 'string') work.path = readablePath(work.path);
  // Nested messages, longest names first.
  const nested = Object.keys(work)
    .filter((name) => name.endsWith('Key') && name.length > 3)
    .sort((a, b) => b.length - a.length);
  for (const keyName of nested) {
    if (!Object.hasOwn(work, keyName)) continue;
    const base = keyName.slice(0, -3);
    const inner: Record<string, string> = {};
    for (const name of Object.keys(work)) {
      if (name.startsWith(`${base}.`)) {
        inner[name.slice(base.length + 1)] = work[name]!;
        delete work[name];
      }
    }
    const key = work[keyName]!;
    delete work[keyName];
    if (hasEnglish(`engine.${key}`)) {
      work[base] = translate(`engine.${key}`, prepare(translate, inner, key.startsWith('design.crosstab')));
    }
  }
  // Lists: name.1, name.2, ... joined by the list separator, in number order.
  const lists = new Map<string, [number, string][]>();
  for (const name of Object.keys(work)) {
    const m = /^(.+)\.(\d+)$/.exec(name);
    if (!m || Number(m[2]) < 1) continue;
    const items = lists.get(m[1]!) ?? [];
    items.push([Number(m[2]), work[name]!]);
    lists.set(m[1]!, items);
    delete work[name];
  }
  for (const [name, items] of lists) {
    work[name] = items
      .sort((a, b) => a[0] - b[0])
      .map(([, v]) => v)
      .join(translate('host.listSeparator'));
  }
  // Dates.
  for (const name of Object.keys(work)) {
    if (name !== 'date' && !name.endsWith('Date')) continue;
    const m = ymd.exec(work[name]!);
    if (m) work[name] = translate('host.dateFormat', { year: m[1]!, month: m[2]!, day: m[3]! });
  }
  const out: Params = { ...work };
  if (crosstab) {
    const format = new Intl.NumberFormat(numbersLocale(), { useGrouping: true });
    for (const [name, value] of Object.entries(work)) {
      if (/^\d+$/.test(value)) out[name] = name === 'count' ? Number(value) : format.format(BigInt(value));
    }
    if (/^\d+$/.test(work.count ?? '')) out.count = Number(work.count);
  } else if (work.count !== undefined && /^-?\d+(\.\d+)?$/.test(work.count.trim())) {
    out.count = Number(work.count);
  }
  return out;
}

/** The said in the page's language, or null when there is none or English has no text for its key. */
export function renderSaid(translate: Translate, said: Said | null | undefined): string | null {
  if (!said || !hasEnglish(`engine.${said.key}`)) return null;
  const params = prepare(translate, said.params ?? {}, said.key.startsWith('design.crosstab'));
  if (said.key.startsWith('design.crosstab') && typeof params.count === 'string') delete params.count;
  return translate(`engine.${said.key}`, params);
}

/** The text shown for a HostError. */
export function hostErrorText(translate: Translate, error: HostError): string {
  if (error instanceof HostUnreachable) return translate(error.why === 'gone' ? 'host.gone' : 'host.restarted');
  const cause = error.cause;
  const said = errorSaid(cause);
  const rendered = renderSaid(translate, said);
  if (rendered !== null) {
    // The denied family words the action that was refused; a refusal worded whole (such as
    // messages.addressesHidden) would read "You are not allowed to Your role…" in that frame.
    if (cause.error === 'denied' && said?.key.startsWith('denied.')) return translate('host.denied', { action: rendered });
    if (cause.error === 'not_found') return translate('host.notFound', { what: rendered });
    return rendered;
  }
  switch (cause.error) {
    case 'not_found':
      return translate('host.notFound', { what: cause.data.what });
    case 'conflict':
      return translate('host.conflict', { what: cause.data.what });
    case 'stale':
      return translate('host.stale', { count: cause.data.rows.length });
    case 'invalid':
      return translate('host.invalid', { message: cause.data.message });
    case 'denied':
      return translate('host.denied', { action: cause.data.action });
    case 'internal':
      return translate('host.internal', { message: cause.data.message });
  }
}

/** The text shown for anything thrown. */
export function messageOf(failure: unknown, translate: Translate = pageTranslate): string {
  if (failure instanceof SaidError) return renderSaidError(translate, failure.key, failure.params);
  if (failure instanceof HostError) return hostErrorText(translate, failure);
  if (failure instanceof Error && !('error' in failure)) return failure.message;
  return hostErrorText(translate, toHostError(failure));
}
