// Entry of the demo gallery page: the page's language and look, then the bar of states and the
// application page of the state the address names.
import '../app.css';
import { setUpLanguage } from '../i18n';
import { startAppearance } from '../app/window/appearance.svelte';
import { provideReportSteps } from '../screens/macros/reportSteps';
import { reportStepRunner } from '../screens/reports/reportStepRunner';
import App from '../frame/App.svelte';
import { chosenState, startGallery } from './gallery';

async function start(): Promise<void> {
  setUpLanguage();
  provideReportSteps(reportStepRunner());
  await startAppearance();
  const frame = document.getElementById('frame');
  const note = document.getElementById('note');
  const target = document.getElementById('app');
  if (!frame || !note || !target) throw new Error('the gallery page lacks #frame, #note or #app');
  startGallery(frame, note, target, App).show(chosenState(location.search));
}

void start();
