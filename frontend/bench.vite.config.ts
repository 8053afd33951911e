// Builds the page of the grid scrolling benchmark (bench/grid_scroll.mjs); never part of the program.
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig({
  base: './',
  root: 'bench',
  plugins: [tailwindcss(), svelte()],
  build: { target: 'es2022', outDir: process.env.VELK_BENCH_OUT ?? '../../build/bench-grid', emptyOutDir: true, rollupOptions: { input: 'bench/grid.html' } },
});
