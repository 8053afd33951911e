// Entry point of the page.
import { mount } from 'svelte';
import './app.css';
import { setUpLanguage } from './i18n';
import App from './app/App.svelte';

setUpLanguage();

const target = document.getElementById('app');
if (!target) throw new Error('the page has no #app element');
mount(App, { target });
