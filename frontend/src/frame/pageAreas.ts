// The stores of the page's areas as the frame's stores reach them, gathered for the host given at start.
import { idleAreas, type Areas } from '../engine/host';
import { variables } from '../app/variables.svelte';
import { designRound } from '../app/designs/designLists.svelte';
import { gridArea } from '../screens/browse/store/grid.svelte';
import { panelsArea } from '../app/panels.svelte';
import { choicesArea } from '../screens/browse/cells/choices.svelte';
import { importArea } from '../screens/import/importFolder.svelte';
import { people } from '../screens/people/people.svelte';
import { formDesigns } from '../screens/forms/formArea';
import { reportDesigns } from '../screens/reports/reportArea';
import { gridDesigner } from '../screens/grids/gridDesigner.svelte';
import { gridsList } from '../app/designs/gridsList.svelte';
import GridDesigner from '../screens/grids/GridDesigner.svelte';
import LeavingDialog from '../screens/browse/LeavingDialog.svelte';
import StrandedDialog from '../screens/browse/StrandedDialog.svelte';
import { macroDesigns, pressingArea, reloadMacros, StepMessage } from '../screens/macros/macroArea';
import { messagesArea, reloadMessageTables, MessageFolderDialog, MessageSetupDialog, MessageTableScreen } from '../screens/messages/messageArea';

export function pageAreas(): Areas {
  const idle = idleAreas();
  const form = formDesigns();
  const report = reportDesigns();
  const macro = macroDesigns();
  return {
    ...idle,
    grid: gridArea,
    panels: panelsArea,
    choices: choicesArea,
    imports: importArea,
    designs: {
      ...idle.designs,
      unsaved: () => [...form.unsaved(), ...report.unsaved(), ...idle.designs.unsaved(), ...macro.unsaved()],
      save: (kind) => (kind === 'form' ? form.save() : kind === 'report' ? report.save() : kind === 'macro' ? macro.save() : idle.designs.save(kind)),
      discard: (kind) =>
        kind === 'form' ? form.discard() : kind === 'report' ? report.discard() : kind === 'macro' ? macro.discard() : idle.designs.discard(kind),
      openReportName: report.openReportName,
      openReport: report.openReport,
    },
    lists: {
      ...idle.lists,
      reloadGrids: () => gridsList.reloadAll(designRound()),
      reloadMacros,
      reloadVariables: () => variables.reload(),
      reloadPeople: () => people.noticed(),
      reloadMessageTables,
    },
    gridDesigner: { openNew: (table) => void gridDesigner.open('new', table) },
    pressing: pressingArea,
    messages: messagesArea,
    frame: {
      ...idle.frame,
      leavingDialog: LeavingDialog,
      strandedDialog: StrandedDialog,
      gridDesigner: GridDesigner,
      stepMessage: StepMessage,
      messageSetup: MessageSetupDialog,
      messageFolder: MessageFolderDialog,
      messageTable: MessageTableScreen,
    },
  };
}
