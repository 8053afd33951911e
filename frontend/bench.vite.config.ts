// Builds the pages of the page benchmarks (bench/grid_scroll.mjs, bench/form_canvas.mjs, bench/report_pages.mjs, bench/macro_loop.mjs, bench/report_designer.mjs, bench/report_print.mjs); never part of the program.
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  base: './',
  root: 'bench',
  plugins: [tailwindcss(), svelte()],
  build: {
    target: 'es2022',
    outDir: process.env.VELK_BENCH_OUT ?? '../../build/bench-grid',
    emptyOutDir: true,
    rollupOptions: {
      input: { grid: 'bench/grid.html', form: 'bench/form.html', report: 'bench/report.html', loop: 'bench/loop.html', designer: 'bench/designer.html' },
    },
  },
});
