// Page shell: start, router, error card and language toggle. Screens are replaced by stubs so
// that the shell is seen alone; every test loads a fresh entry module (fresh language state).
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const screens = vi.hoisted(() => ({
  dashboard: vi.fn(),
  form: vi.fn(),
}));

vi.mock('../src/components/dashboard.js', () => ({ render: screens.dashboard }));
vi.mock('../src/components/contract-form.js', () => ({ render: screens.form }));
// A module without `render` draws nothing.
vi.mock('../src/components/contract-preview.js', () => ({ render: undefined }));

let shell;
let t; // the fresh text module that the fresh shell uses
let consoleError;

async function loadShell() {
  vi.resetModules();
  document.documentElement.lang = 'ar';
  document.documentElement.dir = 'rtl';
  document.body.innerHTML = '<div id="app"></div>';
  shell = await import('../src/main.js');
  ({ t } = await import('../src/text.js'));
  await vi.waitFor(() => expect(screens.dashboard).toHaveBeenCalled());
  screens.dashboard.mockClear();
}

const app = () => document.getElementById('app');

beforeEach(async () => {
  screens.dashboard.mockReset();
  screens.form.mockReset();
  screens.dashboard.mockImplementation(async () => {
    app().innerHTML = `<h1 id="dash">${t('dashboard.title')}</h1><button id="lang">${t('lang_toggle')}</button>`;
  });
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  await loadShell();
});

afterEach(() => {
  consoleError.mockRestore();
});

describe('start of the pages', () => {
  it('shows the loading card, then the dashboard in Arabic, right to left', async () => {
    vi.resetModules();
    document.body.innerHTML = '<div id="app"></div>';
    let shownBeforeDashboard = '';
    screens.dashboard.mockImplementation(async (params) => {
      shownBeforeDashboard = app().innerHTML;
      expect(params).toEqual({});
      app().innerHTML = '<h1 id="dash">dashboard</h1>';
    });
    await import('../src/main.js');
    await vi.waitFor(() => expect(screens.dashboard).toHaveBeenCalledTimes(1));

    const card = new DOMParser().parseFromString(shownBeforeDashboard, 'text/html');
    expect(card.querySelector('img').getAttribute('src')).toBe('/logo.svg');
    expect(card.querySelector('img').getAttribute('alt')).toBe('Dovrel');
    expect(card.querySelector('.animate-spin')).not.toBeNull();
    expect(card.querySelector('p').textContent).toBe('جاري التحميل...');
    expect(card.querySelector('[style]').getAttribute('style')).toBe('animation: fadeIn 0.5s ease-out');
    expect(app().querySelector('#dash')).not.toBeNull();
    expect(document.documentElement.lang).toBe('ar');
    expect(document.documentElement.dir).toBe('rtl');
  });

  it('publishes the router and the toggle as page globals', () => {
    expect(window.appNavigate).toBe(shell.appNavigate);
    expect(window.appToggleLang).toBe(shell.appToggleLang);
  });
});

describe('appNavigate', () => {
  it('calls the screen with its parameters, the empty object by default', async () => {
    const params = { id: 7 };
    await shell.appNavigate('contract-form', params);
    expect(screens.form).toHaveBeenCalledWith(params);
    await shell.appNavigate('contract-form');
    expect(screens.form).toHaveBeenLastCalledWith({});
  });

  it('loads a module without render and draws nothing', async () => {
    app().innerHTML = '<p id="before">kept</p>';
    await shell.appNavigate('contract-preview', { id: 1 });
    expect(app().querySelector('#before')).not.toBeNull();
    expect(consoleError).not.toHaveBeenCalled();
  });

  it.each(['reports', 'Dashboard', 'constructor', 'toString', '__proto__', ''])(
    'refuses %j as a screen name',
    async (name) => {
      await shell.appNavigate(name);
      expect(consoleError).toHaveBeenCalledTimes(1);
      const [line, error] = consoleError.mock.calls[0];
      expect(line).toBe(`Failed to load screen "${name}":`);
      expect(error.message).toBe(`Invalid screen: ${name}`);
      expect(app().querySelector('.card h2').textContent).toBe('خطأ في تحميل الشاشة');
    },
  );

  it('shows the error card when render rejects, and when the module cannot be loaded', async () => {
    screens.form.mockRejectedValueOnce(new Error('No showroom registered.'));
    await shell.appNavigate('contract-form');
    expect(consoleError.mock.calls[0][0]).toBe('Failed to load screen "contract-form":');
    expect(consoleError.mock.calls[0][1].message).toBe('No showroom registered.');
    expect(app().querySelector('[data-navigate]')).not.toBeNull();

    vi.doMock('../src/components/contract-form.js', () => {
      throw new Error('module failed to load');
    });
    vi.resetModules();
    const fresh = await import('../src/main.js');
    consoleError.mockClear();
    await fresh.appNavigate('contract-form');
    vi.doMock('../src/components/contract-form.js', () => ({ render: screens.form }));
    expect(consoleError.mock.calls[0][0]).toBe('Failed to load screen "contract-form":');
    expect(app().querySelector('.btn-primary').dataset.navigate).toBe('contract-form');
  });

  it('builds the error card with retry and home buttons', async () => {
    await shell.appNavigate('nowhere');
    const buttons = app().querySelectorAll('button');
    expect(buttons).toHaveLength(2);
    expect(buttons[0].className).toBe('btn-primary');
    expect(buttons[0].textContent).toBe('إعادة المحاولة');
    expect(buttons[0].dataset.navigate).toBe('nowhere');
    expect(buttons[1].className).toBe('btn-secondary mt-2');
    expect(buttons[1].textContent).toBe('الرئيسية');
    expect(buttons[1].dataset.navigate).toBe('dashboard');
    const card = app().querySelector('.card');
    expect(card.getAttribute('style')).toBe('animation: fadeInUp 0.3s ease-out');
    expect(card.querySelector('svg.text-red-600')).not.toBeNull();
  });

  it.each([
    ['a<b>c', 'abc'],
    ['x"><img src=y onerror=alert(1)>', 'ximg src=y onerror=alert(1)'],
    ["it's", 'its'],
    ['a&amp;b', 'aamp;b'],
    ['../../etc/passwd', '....etcpasswd'],
  ])('strips markup characters from the retry target %j', async (name, target) => {
    await shell.appNavigate(name);
    const buttons = app().querySelectorAll('button');
    expect(buttons).toHaveLength(2);
    expect(app().querySelector('img')).toBeNull();
    expect(buttons[0].dataset.navigate).toBe(target);
  });

  it('retries the failed screen and goes home from the error card', async () => {
    await shell.appNavigate('missing');
    app().querySelector('.btn-primary').click();
    await vi.waitFor(() => expect(consoleError).toHaveBeenCalledTimes(2));
    expect(consoleError.mock.calls[1][0]).toBe('Failed to load screen "missing":');
    expect(app().querySelector('.btn-primary').dataset.navigate).toBe('missing');

    app().querySelector('.btn-secondary').click();
    await vi.waitFor(() => expect(screens.dashboard).toHaveBeenCalledWith({}));
    expect(app().querySelector('#dash')).not.toBeNull();
  });
});

describe('appToggleLang', () => {
  it('switches lang but keeps dir, and redraws with the very same parameters', async () => {
    const params = { id: 42 };
    await shell.appNavigate('contract-form', params);
    await shell.appToggleLang();
    expect(document.documentElement.lang).toBe('en');
    expect(document.documentElement.dir).toBe('rtl');
    expect(screens.form).toHaveBeenCalledTimes(2);
    expect(screens.form.mock.calls[1][0]).toBe(params);
    expect(t('dashboard.title')).toBe('Dashboard');

    await shell.appToggleLang();
    expect(document.documentElement.lang).toBe('ar');
    expect(document.documentElement.dir).toBe('rtl');
    expect(screens.form.mock.calls[2][0]).toBe(params);
    expect(t('dashboard.title')).toBe('لوحة التحكم');
  });

  it('gives the language button the name of the other language', async () => {
    await shell.appNavigate('dashboard');
    expect(app().querySelector('#lang').textContent).toBe('English');
    await shell.appToggleLang();
    expect(app().querySelector('#lang').textContent).toBe('العربية');
    expect(app().querySelector('#dash').textContent).toBe('Dashboard');
    await shell.appToggleLang();
    expect(app().querySelector('#lang').textContent).toBe('English');
  });

  it('tries a failed screen again, with the error card in the new language', async () => {
    await shell.appNavigate('bad-name');
    await shell.appToggleLang();
    expect(consoleError).toHaveBeenCalledTimes(2);
    expect(consoleError.mock.calls[1][0]).toBe('Failed to load screen "bad-name":');
    expect(app().querySelector('h2').textContent).toBe('Screen Load Error');
    expect(app().querySelector('.btn-primary').textContent).toBe('Retry');
    expect(app().querySelector('.btn-secondary').textContent).toBe('Home');
  });
});
