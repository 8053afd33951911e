// The services a page without the program runs on: every adapter gets its in-page substitute, so each
// button answers, in the substitute's own words where only the program can do it.
import type { HostAdapter } from '../../engine/client';
import type { ExportFilesAdapter, FilesAdapter, ImporterAdapter, MailFilesAdapter, RestoreAdapter, SharingAdapter, UpdatesAdapter } from '../../engine/host';
import {
  filesSubstitute,
  importerSubstitute,
  restoreSubstitute,
  sharingSubstitute,
  updatesSubstitute,
  type RestoreOptions,
} from '../../engine/browser/substitutes';
import { browserMailFiles } from './browserMailFiles';
import { browserArrivals, type BrowserArrivals } from './browserArrivals';
import { browserExportFiles } from './browserDownload';

/** The substitutes to put in the place of the defaults; what is left out gets the default. */
export interface BrowserServices {
  restore?: RestoreOptions;
  importer?: ImporterAdapter;
  sharing?: SharingAdapter;
  files?: FilesAdapter;
  updates?: UpdatesAdapter;
  mailFiles?: MailFilesAdapter;
  arrivals?: BrowserArrivals;
  exportFiles?: ExportFilesAdapter;
}

/** The host of a page in a plain browser: the in-page engine and a substitute for every service. */
export function browserHost(engine: HostAdapter, databaseName: () => string, given: BrowserServices = {}) {
  return {
    engine,
    restore: restoreSubstitute(databaseName, given.restore) as RestoreAdapter,
    importer: given.importer ?? importerSubstitute(),
    sharing: given.sharing ?? sharingSubstitute(),
    files: given.files ?? filesSubstitute(),
    updates: given.updates ?? updatesSubstitute({ version: '1.0.0' }),
    mailFiles: given.mailFiles ?? browserMailFiles(),
    arrivals: given.arrivals ?? browserArrivals(),
    // An export is handed to the person as a download, there being no file here to write it to.
    exportFiles: given.exportFiles ?? browserExportFiles(),
  };
}
