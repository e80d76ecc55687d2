import { defineConfig } from 'vite';

// The built pages are embedded into the program, which pins each script module by its hash, so
// the modules must come out as fixed, separate files: the entry, the opener wrapper, the command
// bridge, the command calls and the three screens, plus one style sheet.
const moduleGroups = [
  { name: 'core', test: /[\\/]src[\\/]core[\\/]/, priority: 30 },
  { name: 'api', test: /[\\/]src[\\/]api\.js$/, priority: 20 },
  { name: 'index', test: /[\\/]src[\\/]opener[\\/]/, priority: 10 },
  // The screens' shared header would otherwise be an eighth module; grouped with the entry module
  // it is built into the entry, beside the text functions it uses.
  { name: 'index', test: /[\\/]src[\\/](main|header)\.js$/, priority: 5 },
];

export default defineConfig({
  clearScreen: false,
  server: {
    port: 1420,
    strictPort: true,
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    // The sheet ships as written: its rule order and prefixed forms are deliberate.
    cssMinify: false,
    // WebKitGTK supports module preloading natively.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash:8].js',
        chunkFileNames: 'assets/[name]-[hash:8].js',
        assetFileNames: 'assets/[name]-[hash:8][extname]',
        codeSplitting: { groups: moduleGroups },
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.js'],
  },
});
