// Builds the page (embedded into the executable) and runs its tests.
import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import tailwindcss from '@tailwindcss/vite';

export default defineConfig(({ mode }) => ({
  // Relative paths: the page is served from the program's own scheme, not a web root.
  base: './',
  plugins: [tailwindcss(), svelte()],
  // Tests render components in jsdom and need Svelte's browser build.
  resolve: mode === 'test' ? { conditions: ['browser'] } : undefined,
  // Three documents: the page, the file chooser the loopback bridge serves on a port of its own, and
  // the demo gallery of prepared states (never loaded by the desktop window).
  build: {
    target: 'es2022',
    chunkSizeWarningLimit: 2048,
    rollupOptions: { input: { index: 'index.html', chooser: 'chooser.html', demo: 'demo.html' } },
  },
  // The live build's window loads the page from this one address: no other port will do.
  server: { host: '127.0.0.1', port: 5173, strictPort: true },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['./src/test-setup.ts'],
    // One file per core: the default leaves a core for the runner, which on a two-core machine
    // halves the run, though the runner itself is nearly idle.
    maxWorkers: '100%',
    // Room for the waits above their own limit (src/test-setup.ts) on a busy machine.
    testTimeout: 20000,
  },
}));
