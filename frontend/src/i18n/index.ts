// The page's message catalogues and language; see language.svelte.ts.
export * from './language.svelte';
export { pluralIndex, pluralForms } from './plural';
