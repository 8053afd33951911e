// The page's copy of the link-kind rules, to refuse a name before it is sent.

export const builtInKinds = ['https', 'http', 'mailto', 'tel', 'file', 'velk'];
export const neverKinds = [
  'javascript',
  'vbscript',
  'livescript',
  'jscript',
  'ecmascript',
  'data',
  'blob',
  'about',
  'view-source',
  'chrome',
  'chrome-extension',
  'moz-extension',
  'resource',
  'filesystem',
  'jar',
  'wyciwyg',
  'shell',
  'hcp',
  'ms-msdt',
  'search-ms',
  'search',
  'ms-search',
  'ms-officecmd',
  'ms-appinstaller',
  'ms-cxh',
  'ms-cxh-full',
  'mk',
  'ms-its',
  'its',
  'mhtml',
  'res',
  'telnet',
  'rlogin',
  'tn3270',
  'x-man-page',
  'smb',
  'cifs',
  'afp',
  'nfs',
  'webdav',
  'dav',
  'davs',
  'jnlp',
  'jnlps',
  'help',
];
export const mostAddedKinds = 40;

export const refusalCodes = ['notAScheme', 'never', 'builtIn', 'already', 'tooMany'] as const;
export type KindRefusal = (typeof refusalCodes)[number];
export const linkKindRefusalKeys = refusalCodes.map((c) => `linkKinds.refused.${c}`);

/** A name as the page sends it: trimmed, one trailing "//" and every trailing ":" removed. */
export function cleanKindName(name: string): string {
  let n = name.trim();
  if (n.endsWith('//')) n = n.slice(0, -2);
  return n.replace(/:+$/, '');
}

export function isKindName(name: string): boolean {
  return name.length <= 40 && /^[A-Za-z][A-Za-z0-9+.-]*$/.test(name);
}

export function linkKindRefusal(name: string, added: readonly string[]): KindRefusal | null {
  const clean = cleanKindName(name);
  if (!isKindName(clean)) return 'notAScheme';
  const lower = clean.toLowerCase();
  if (neverKinds.includes(lower)) return 'never';
  if (builtInKinds.includes(lower)) return 'builtIn';
  if (added.some((k) => k.toLowerCase() === lower)) return 'already';
  if (added.length >= mostAddedKinds) return 'tooMany';
  return null;
}
