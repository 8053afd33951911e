// The landing of a database: the page forgets the one it showed and shows the one that landed, the
// window's own one after leaving a host among them.
import type { OpenedDatabase } from '../wire/protocol';
import { pageHost } from '../engine/host';
import { app } from './appStore.svelte';
import { schema } from './schema.svelte';
import { apps } from './apps.svelte';
import { relationships } from './relationships.svelte';
import { navigation } from './window/navigation.svelte';
import { back } from './back.svelte';
import { news } from './news.svelte';

/** What runs after landing; answering true means the caller shows what it wants. */
export type AfterLanding = () => boolean | Promise<boolean>;

/** Other stores that forget the previous database when another lands (links, ...). */
export const onLanding: (() => void)[] = [];

/**
 * What is read again once a database has landed, each given by the store that keeps it (the seat at a host,
 * the recent files), since those stores open databases themselves and so sit over the landing.
 */
export const rereadOnLanding: (() => Promise<void>)[] = [];

function forgetPrevious(): void {
  for (const forget of onLanding) forget();
  pageHost().areas.grid.forget();
  relationships.reset();
  navigation.lastTable = null;
  back.forget();
}

const reread = () => rereadOnLanding.map((read) => read());

/** After leaving another computer's database: the window's own one lands, or, with none, the databases screen shows. */
export async function landedAfterLeaving(report: OpenedDatabase | null): Promise<void> {
  if (report) return landed(report);
  app.reset();
  forgetPrevious();
  await Promise.all([schema.reintrospect(), ...reread()]);
  navigation.show({ screen: 'databases' });
}

/** The landing step: the page forgets the previous database and shows the new one. */
export async function landed(report: OpenedDatabase, after?: AfterLanding): Promise<void> {
  // The table last worked in is the previous database's: what reads the designs of that table as the database
  // changes must not find it, or it asks the new database for a table it does not have.
  navigation.lastTable = null;
  await app.switched(report);
  forgetPrevious();
  await schema.reintrospect();
  await Promise.all([...reread(), news.restart()]);
  if (after && (await after())) return;
  showLanding();
}

/** Shows the first table of the database, or the schema designer when it has none. */
export function showLanding(): void {
  const first = apps.landing(schema.tables);
  if (first) navigation.openTable(first);
  else navigation.design();
}
