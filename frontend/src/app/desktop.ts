// The adapters of the desktop program, each operation one named command of the back end.
import { invoke } from '../engine/bridge';
import { toHostError } from '../engine/errors';
import type { Command, Response } from '../engine/protocol';
import type {
  Host,
  ArrivalsAdapter,
  DiagnosticsAdapter,
  DisplayAdapter,
  ExportFilesAdapter,
  FilesAdapter,
  ImporterAdapter,
  LinkKindsAdapter,
  LinkOpener,
  RestoreAdapter,
  SharingAdapter,
  UpdatesAdapter,
  WebPagesAdapter,
  WindowAdapter,
} from './host';

type Call = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** A call whose refusal becomes the engine client's HostError, so its CommandError stays readable. */
function hostErrors(call: Call): Call {
  return async (name, args) => {
    try {
      return await call(name, args);
    } catch (failure) {
      throw toHostError(failure, { command: name });
    }
  };
}

export function desktopAdapters(call: Call = invoke) {
  const h = hostErrors(call);
  const as = <T>(p: Promise<unknown>) => p as Promise<T>;
  const host = { execute: (command: Command) => as<Response>(call('execute', { command })) };
  const restore: RestoreAdapter = {
    openReport: () => as(call('open_report')),
    list: () => call('restore_points'),
    examine: (stamp) => call('examine_restore_point', { stamp }),
    stage: (stamp) => call('stage_restore', { stamp }),
    cancel: () => call('cancel_restore'),
    backupStatus: () => as(call('backup_status')),
  };
  const importer: ImporterAdapter = {
    choose: () => call('choose_import_file'),
    chooseFolder: () => h('choose_import_folder'),
    confirmTyped: (path) => h('confirm_typed_import', { path }),
    preview: (path, options) => call('preview_import', { path, options }),
    check: (path, options, plan) => call('check_import', { path, options, plan }),
    run: (path, options, plan) => call('run_import', { path, options, plan }),
  };
  const files: FilesAdapter = {
    chooseToOpen: () => as(call('choose_database_to_open')),
    chooseToCreate: (suggested) => as(call('choose_database_to_create', { suggested })),
    open: (path) => as(h('open_database', { path, createAs: null })),
    create: (path, displayName) => as(h('create_database', { path, displayName })),
    openInNewWindow: (path) => h('open_in_new_window', { path }),
    joinHere: (path, login, password) => as(h('join_shared_here', { path, login, password })),
    recent: () => as(call('recent_databases')),
    recentForLinks: () => as(call('recent_databases_for_links')),
    forget: (path) => call('forget_recent_database', { path }),
    startNotice: () => as(call('start_notice')),
    chooseTemplateToSave: (suggested) => as(call('choose_template_to_save', { suggested })),
    chooseTemplateToOpen: () => as(call('choose_template_to_open')),
    writeText: (path, text) => call('write_text_file', { path, text }),
    readText: (path) => as(call('read_text_file', { path })),
  };
  const exportFiles: ExportFilesAdapter = {
    choose: (suggested) => as(call('choose_export_file', { suggested })),
    write: (path, text) => call('write_text_file', { path, text }),
  };
  const sharing: SharingAdapter = {
    status: () => as(call('sharing_status')),
    start: () => as(call('start_sharing')),
    stop: () => as(call('stop_sharing')),
    beginPairing: () => as(call('begin_pairing')),
    cancelPairing: () => as(call('cancel_pairing')),
    nearby: () => as(call('nearby_hosts')),
    pair: (host, code) => h('pair_with_host', { host, code }),
    connect: (host, login, password) => as(h('connect_to_host', { host, login, password })),
    connection: () => as(call('connection_status')),
    disconnect: () => as(call('disconnect_from_host')),
    known: () => as(call('known_hosts')),
    desks: () => as(call('connected_desks')),
  };
  const updates: UpdatesAdapter = {
    version: () => as(call('app_version')),
    latest: () => as(call('check_for_update')),
    keeper: () => as(call('update_keeper')),
  };
  const diagnostics: DiagnosticsAdapter = {
    report: (clock) => as(call('diagnostics_report', { clock })),
    save: (report) => as(call('save_diagnostics', { report })),
  };
  const display: DisplayAdapter = {
    zoom: (factor) => call('set_zoom', { factor }),
    desktopTextScale: () => as(call('desktop_text_scale')),
  };
  const window: WindowAdapter = {
    setTitle: (title) => call('set_window_title', { title }),
    setMinWidth: (width) => call('set_window_min_width', { width }),
    toggleFullScreen: () => call('toggle_full_screen'),
    takeFunctionKeys: (keys) => call('take_function_keys', { keys }),
  };
  const arrivals: ArrivalsAdapter = {
    take: () => as(call('take_arrivals')),
    handOver: async (link) => (await call('hand_over_link', { link })) === true,
  };
  const linkKinds: LinkKindsAdapter = {
    list: () => as(call('link_kinds')),
    add: (name) => as(call('add_link_kind', { name })),
    remove: (name) => as(call('remove_link_kind', { name })),
  };
  const webPages: WebPagesAdapter = {
    choose: (suggested, report) => as(call('choose_web_page', { suggested, report })),
    chooseTemplate: (report, suggested) => as(call('choose_web_template', { report, suggested })),
    save: (page, template, path, report) => as(call('save_web_page', { page, template, path, report })),
    savedTo: (report) => as(call('web_page_saved_to', { report })),
  };
  const opener: LinkOpener = {
    open: (url) => call('open_external', { url }),
    openLink: (url) => call('open_link', { url }),
  };
  return {
    host,
    restore,
    importer,
    files,
    exportFiles,
    sharing,
    updates,
    diagnostics,
    display,
    window,
    arrivals,
    linkKinds,
    webPages,
    opener,
  };
}

/** The desktop program's part of the host the page is given at start. */
export function desktopHost(call: Call = invoke): Omit<Host, 'areas'> {
  const { host, opener, ...services } = desktopAdapters(call);
  return { engine: host, linkOpener: opener, ...services };
}
