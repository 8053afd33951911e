// E-mail addresses as a message writes them: the plain address in a written one, the addresses of a To or
// Cc line, and the link that answers a message.

/** The plain address in a written address ("Ann" <Ann@Example.com>, mailto:…?subject=…), in lower case; or null. */
export function normaliseAddress(text: string): string | null {
  let s = text.trim();
  const open = s.lastIndexOf('<');
  const close = s.lastIndexOf('>');
  if (open >= 0 && close > open) s = s.slice(open + 1, close);
  s = s
    .trim()
    .replace(/^["']+|["']+$/g, '')
    .trim();
  s = s.replace(/^mailto:/i, '');
  const query = s.indexOf('?');
  if (query >= 0) s = s.slice(0, query);
  s = s.trim();
  const at = s.indexOf('@');
  if (at <= 0 || at === s.length - 1 || /\s/u.test(s)) return null;
  return s.toLowerCase();
}

const longestReplySubject = 500;

/** A mailto link answering a message from `from` about `subject`, or null without a sender's address. */
export function replyLink(from: string, subject: string): string | null {
  const address = normaliseAddress(from);
  if (address === null) return null;
  let said = subject.trim();
  if (!/^re:/i.test(said)) said = `Re: ${said}`.trim();
  const points = [...said];
  if (points.length > longestReplySubject) said = points.slice(0, longestReplySubject - 1).join('') + '…';
  return `mailto:${address}?subject=${encodeURIComponent(said)}`;
}

/** The addresses of a To or Cc line: split at commas and semicolons outside quotes and angle brackets. */
export function splitAddresses(line: string): string[] {
  const parts: string[] = [];
  let quoted = false;
  let angled = false;
  let current = '';
  for (const c of line) {
    if (c === '"' && !angled) quoted = !quoted;
    else if (c === '<' && !quoted) angled = true;
    else if (c === '>' && !quoted) angled = false;
    if ((c === ',' || c === ';') && !quoted && !angled) {
      parts.push(current);
      current = '';
    } else current += c;
  }
  parts.push(current);
  return parts.map((p) => p.trim()).filter((p) => p !== '');
}

const addressBudget = 140;

/** The addresses shown before "and N more": while none is taken, or the taken ones with the next stay within 140 characters. */
export function shownAddresses(addresses: readonly string[]): { shown: string[]; rest: number } {
  const shown: string[] = [];
  let used = 0;
  for (const a of addresses) {
    if (shown.length > 0 && used + a.length > addressBudget) break;
    shown.push(a);
    used += a.length + 2;
  }
  return { shown, rest: addresses.length - shown.length };
}
