// The help document's topics: anchor to the message key of the topic's title.

export const helpSite = 'https://velkora.app';
export const helpAddress = `${helpSite}/velkora/velkora-help`;
export const supportAddress = `${helpSite}/support`;

const ruleBuilt = [
  'schema',
  'new-table',
  'field-types',
  'currency',
  'thousands-separator',
  'date-shows',
  'change-type',
  'validation',
  'lists-from-a-table',
  'defaults',
  'calculated',
  'summary-fields',
  'relationships',
  'unique-together',
  'join-one',
  'browsing',
  'finding',
  'saved-finds',
  'summarise',
  'forms',
  'form-width',
  'related-fields',
  'read-only-fields',
  'several-items',
  'label-width',
  'related-panels',
  'buttons',
  'named-macros',
  'macro-triggers',
  'named-styles',
  'reports',
  'report-kinds',
  'crosstabs',
  'crosstab-totals',
  'crosstab-side-by-side',
  'crosstab-last-columns',
  'crosstab-average',
  'crosstab-shading',
  'report-questions',
  'web-pages',
  'printing',
  'home',
  'apps',
  'import',
  'import-update',
  'coming-from',
  'approach-folder',
  'structure-summary',
  'export',
  'sharing',
  'pairing',
  'locking',
  'maintenance',
  'permissions',
  'record-security',
  'field-security',
  'audit',
  'other-programs',
  'databases',
  'several-windows',
  'backup',
  'updates',
  'report-a-problem',
  'appearance',
  'side-panel-hiding',
  'date-formats',
  'link-kinds',
];

const fromOtherAreas: Record<string, string> = {
  'conditional-formatting': 'help.topic.highlights',
  'sign-ins': 'signins.title',
  'where-database': 'start.topic',
  'report-found-set': 'foundSet.topic',
  'find-again': 'findAgain.topic',
  'function-keys': 'functionKeys.topic',
  'open-table': 'openTable.topic',
  'customer-contacts': 'openTable.contactsTopic',
  'form-room': 'formRoom.topic',
  'related-find': 'find.relatedTopic',
  'pages-only': 'pages.topic',
  'pages-actual-size': 'pages.actualSizeTopic',
  'report-every-record': 'browse172.everyRecordTopic',
  'macro-other-form': 'browse172.otherFormTopic',
  'own-grids': 'ownGrids.topic',
  'own-grid-columns': 'ownGrids.columnsTopic',
  'own-grid-widths': 'ownGrids.widthsTopic',
  numbering: 'numbering.topic',
  'variable-fields': 'variables.topic',
  'variable-boxes': 'variables.boxTopic',
  'variable-steps': 'variables.stepsTopic',
  'variable-find': 'variables.findTopic',
  'remote-desktop': 'remoteDesktop.topic',
  'share-on-open': 'remoteDesktop.shareOnOpenTopic',
  'email-messages-setup': 'messages.setupTopic',
  'email-messages-panel': 'messages.panelTopic',
  'email-messages-adding': 'messages.addingTopic',
  'email-messages-folder': 'messages.folderTopic',
  'email-messages-reading': 'messages.readingTopic',
};

/** Anchors used only with an explicit title. */
export const formulaAnchors = ['formula-calculated', 'formula-rules', 'formula-highlights', 'formula-filters', 'formula-steps'];

function camel(anchor: string): string {
  return anchor.replace(/-([a-z])/g, (_, c: string) => c.toUpperCase());
}

export const helpTopics: Record<string, string> = {
  ...Object.fromEntries(ruleBuilt.map((a) => [a, `help.topic.${camel(a)}`])),
  ...fromOtherAreas,
};

export const helpTitleKeys = Object.values(helpTopics);

export function helpTopicAddress(anchor: string): string {
  return `${helpAddress}#${anchor}`;
}
