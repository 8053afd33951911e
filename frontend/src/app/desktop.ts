// The adapters of the desktop program, each operation one named command of the back end.
import { invoke } from '../engine/bridge';
import { toHostError } from '../engine/errors';
import type { Command, Response } from '../engine/protocol';
import { windowCalls } from './generated/windowCommands';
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
  MailFilesAdapter,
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
  // The window commands' answers are the shell's own records, read by the adapters' types.
  const as = <T>(p: Promise<unknown>) => p as Promise<T>;
  const w = windowCalls(call);
  const h = windowCalls(hostErrors(call));
  const host = { execute: (command: Command) => as<Response>(w.execute({ command })) };
  const restore: RestoreAdapter = {
    openReport: () => as(w.open_report()),
    list: () => as(w.restore_points()),
    examine: (stamp) => as(w.examine_restore_point({ stamp })),
    stage: (stamp) => as(w.stage_restore({ stamp })),
    cancel: () => w.cancel_restore(),
    backupStatus: () => as(w.backup_status()),
  };
  const importer: ImporterAdapter = {
    choose: () => w.choose_import_file(),
    chooseFolder: () => h.choose_import_folder(),
    confirmTyped: (path) => h.confirm_typed_import({ path }),
    preview: (path, options) => w.preview_import({ path, options }),
    check: (path, options, plan) => w.check_import({ path, options, plan }),
    run: (path, options, plan) => w.run_import({ path, options, plan }),
  };
  const mailFiles: MailFilesAdapter = {
    chooseFolder: () => as(h.choose_message_folder()),
    folderPart: (table, folder, names, file) => as(h.message_folder_part({ table, folder, names, file })),
    openOriginal: (table, id) => h.open_original({ table, id }),
  };
  const files: FilesAdapter = {
    chooseToOpen: () => as(w.choose_database_to_open()),
    chooseToCreate: (suggested) => as(w.choose_database_to_create({ suggested })),
    open: (path) => as(h.open_database({ path, createAs: null })),
    create: (path, displayName) => as(h.create_database({ path, displayName })),
    openInNewWindow: (path) => h.open_in_new_window({ path }),
    joinHere: (path, login, password) => as(h.join_shared_here({ path, login, password })),
    recent: () => as(w.recent_databases()),
    recentForLinks: () => as(w.recent_databases_for_links()),
    forget: (path) => w.forget_recent_database({ path }),
    startNotice: () => as(w.start_notice()),
    chooseTemplateToSave: (suggested) => as(w.choose_template_to_save({ suggested })),
    chooseTemplateToOpen: () => as(w.choose_template_to_open()),
    writeText: (path, text) => w.write_text_file({ path, text }),
    readText: (path) => as(w.read_text_file({ path })),
  };
  const exportFiles: ExportFilesAdapter = {
    choose: (suggested) => as(w.choose_export_file({ suggested })),
    write: (path, text) => w.write_text_file({ path, text }),
  };
  const sharing: SharingAdapter = {
    status: () => as(w.sharing_status()),
    start: () => as(w.start_sharing()),
    stop: () => as(w.stop_sharing()),
    beginPairing: () => as(w.begin_pairing()),
    cancelPairing: () => as(w.cancel_pairing()),
    nearby: () => as(w.nearby_hosts()),
    pair: (host, code) => h.pair_with_host({ host, code }),
    connect: (host, login, password) => as(h.connect_to_host({ host, login, password })),
    connection: () => as(w.connection_status()),
    disconnect: () => as(w.disconnect_from_host()),
    known: () => as(w.known_hosts()),
    desks: () => as(w.connected_desks()),
  };
  const updates: UpdatesAdapter = {
    version: () => as(w.app_version()),
    latest: () => as(w.check_for_update()),
    keeper: () => as(w.update_keeper()),
  };
  const diagnostics: DiagnosticsAdapter = {
    report: (clock) => as(w.diagnostics_report({ clock })),
    save: (report) => as(w.save_diagnostics({ report })),
  };
  const display: DisplayAdapter = {
    zoom: (factor) => w.set_zoom({ factor }),
    desktopTextScale: () => as(w.desktop_text_scale()),
    printSetup: (setup) => w.set_print_page(setup),
  };
  const window: WindowAdapter = {
    setTitle: (title) => w.set_window_title({ title }),
    setMinWidth: (width) => w.set_window_min_width({ width }),
    toggleFullScreen: () => w.toggle_full_screen(),
    takeFunctionKeys: (keys) => w.take_function_keys({ keys }),
  };
  const arrivals: ArrivalsAdapter = {
    take: () => as(w.take_arrivals()),
    handOver: async (link) => (await w.hand_over_link({ link })) === true,
  };
  const linkKinds: LinkKindsAdapter = {
    list: () => as(w.link_kinds()),
    add: (name) => as(w.add_link_kind({ name })),
    remove: (name) => as(w.remove_link_kind({ name })),
  };
  const webPages: WebPagesAdapter = {
    choose: (suggested, report) => as(w.choose_web_page({ suggested, report })),
    chooseTemplate: (report, suggested) => as(w.choose_web_template({ report, suggested })),
    save: (page, template, path, report) => as(w.save_web_page({ page, template, path, report })),
    savedTo: (report) => as(w.web_page_saved_to({ report })),
  };
  const opener: LinkOpener = {
    open: (url) => w.open_external({ url }),
    openLink: (url) => w.open_link({ url }),
  };
  return {
    host,
    restore,
    importer,
    mailFiles,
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
