// The adapters of the desktop program, each operation one named command of the back end.
import { invoke } from '../../engine/bridge';
import { toHostError } from '../../engine/errors';
import type { Command, Response } from '../../wire/protocol';
import { windowCalls } from '../../wire/generated/windowCommands';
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
} from '../../engine/host';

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
  // Each call answers its row's record, printed with the calls from the shell's table.
  const w = windowCalls(call);
  const h = windowCalls(hostErrors(call));
  const host = { execute: (command: Command): Promise<Response> => w.execute({ command }) };
  const restore: RestoreAdapter = {
    openReport: () => w.open_report(),
    list: () => w.restore_points(),
    listOffMachine: () => w.offsite_restore_points(),
    examine: (stamp) => w.examine_restore_point({ stamp }),
    stage: (stamp) => w.stage_restore({ stamp }),
    cancel: () => w.cancel_restore(),
    backupStatus: () => w.backup_status(),
    others: () => h.other_copies(),
    examineOther: (copy) => h.examine_other_copy({ copy }),
    stageOther: (copy) => h.stage_other_copy({ copy }),
    restoreAsNew: (copy, path) => h.restore_other_copy_as_new({ copy, path }),
  };
  const importer: ImporterAdapter = {
    choose: () => w.choose_import_file(),
    chooseFolder: () => w.choose_import_folder(),
    confirmTyped: (path) => w.confirm_typed_import({ path }),
    preview: (path, options) => w.preview_import({ path, options }),
    check: (path, options, plan) => w.check_import({ path, options, plan }),
    run: (path, options, plan) => w.run_import({ path, options, plan }),
  };
  const mailFiles: MailFilesAdapter = {
    chooseFolder: () => h.choose_message_folder(),
    folderPart: (table, folder, names, file) => h.message_folder_part({ table, folder, names, file }),
    openOriginal: (table, id) => h.open_original({ table, id }),
  };
  const files: FilesAdapter = {
    chooseToOpen: () => w.choose_database_to_open(),
    confirmTypedOpen: (path) => w.confirm_typed_database({ path }),
    chooseToCreate: (suggested) => w.choose_database_to_create({ suggested }),
    open: (path) => h.open_database({ path, createAs: null }),
    create: (path, displayName) => h.create_database({ path, displayName }),
    openInNewWindow: (path) => h.open_in_new_window({ path }),
    joinHere: (path, login, password) => h.join_shared_here({ path, login, password }),
    recent: () => w.recent_databases(),
    recentForLinks: () => w.recent_databases_for_links(),
    forget: (path) => w.forget_recent_database({ path }),
    startNotice: () => w.start_notice(),
    chooseTemplateToSave: (suggested) => w.choose_template_to_save({ suggested }),
    chooseTemplateToOpen: () => w.choose_template_to_open(),
    writeText: (path, text) => w.write_text_file({ path, text }),
    readText: (path) => w.read_text_file({ path }),
  };
  const exportFiles: ExportFilesAdapter = {
    choose: (suggested) => w.choose_export_file({ suggested }),
    write: (path, text) => w.write_text_file({ path, text }),
  };
  const sharing: SharingAdapter = {
    status: () => w.sharing_status(),
    start: () => w.start_sharing(),
    stop: () => w.stop_sharing(),
    beginPairing: () => w.begin_pairing(),
    cancelPairing: () => w.cancel_pairing(),
    nearby: () => w.nearby_hosts(),
    pair: (host, code) => h.pair_with_host({ host, code }),
    connect: (host, login, password) => h.connect_to_host({ host, login, password }),
    connection: () => w.connection_status(),
    disconnect: () => w.disconnect_from_host(),
    known: () => w.known_hosts(),
    desks: () => w.connected_desks(),
  };
  const updates: UpdatesAdapter = {
    version: () => w.app_version(),
    // The shell answers {"managed": keeper} where a packager keeps the program up to date.
    latest: async () => {
      const answer = await w.check_for_update();
      return answer !== null && 'managed' in answer ? 'managed' : answer;
    },
    keeper: () => w.update_keeper(),
  };
  const diagnostics: DiagnosticsAdapter = {
    report: (clock) => w.diagnostics_report({ clock }),
    save: (report) => w.save_diagnostics({ report }),
  };
  const display: DisplayAdapter = {
    zoom: (factor) => w.set_zoom({ factor }),
    desktopTextScale: () => w.desktop_text_scale(),
    printSetup: (setup) => w.set_print_page(setup),
    regionalLocales: () => w.regional_locales(),
  };
  const window: WindowAdapter = {
    setTitle: (title) => w.set_window_title({ title }),
    setMinWidth: (width) => w.set_window_min_width({ width }),
    toggleFullScreen: () => w.toggle_full_screen(),
    takeFunctionKeys: (keys) => w.take_function_keys({ keys }),
  };
  const arrivals: ArrivalsAdapter = {
    take: () => w.take_arrivals(),
    handOver: async (link) => (await w.hand_over_link({ link })) === true,
  };
  const linkKinds: LinkKindsAdapter = {
    list: () => w.link_kinds(),
    add: (name) => w.add_link_kind({ name }),
    remove: (name) => w.remove_link_kind({ name }),
  };
  const webPages: WebPagesAdapter = {
    choose: (suggested, report) => w.choose_web_page({ suggested, report }),
    chooseTemplate: (report, suggested) => w.choose_web_template({ report, suggested }),
    save: (page, template, path, report) => w.save_web_page({ page, template, path, report }),
    savedTo: (report) => w.web_page_saved_to({ report }),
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
