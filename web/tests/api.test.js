// Command calls, their time-out, the bridge to the shell and the opener call.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as api from '../src/api.js';
import { invoke } from '../src/core/index.js';
import { openUrl } from '../src/opener/index.js';

let shellInvoke;

beforeEach(() => {
  shellInvoke = vi.fn(async () => null);
  window.__DOVREL__ = { invoke: shellInvoke };
});

afterEach(() => {
  vi.useRealTimers();
  delete window.__DOVREL__;
});

function settledState(promise) {
  const state = { settled: false };
  promise.then(
    () => (state.settled = true),
    () => (state.settled = true),
  );
  return state;
}

describe('invoke bridge', () => {
  it('hands name, arguments and options to the shell and returns its reply', async () => {
    shellInvoke.mockResolvedValueOnce({ contracts: [], total: 0 });
    const options = { headers: {} };
    await expect(invoke('get_contracts_list', { offset: 0, limit: 20 }, options)).resolves.toEqual({
      contracts: [],
      total: 0,
    });
    expect(shellInvoke).toHaveBeenCalledWith('get_contracts_list', { offset: 0, limit: 20 }, options);
  });

  it('sends the empty object when no arguments are given', async () => {
    await invoke('get_next_serial');
    expect(shellInvoke.mock.calls[0][1]).toStrictEqual({});
  });

  it('rejects with the failure value exactly as the back end sent it', async () => {
    shellInvoke.mockRejectedValueOnce('Query returned no rows');
    await expect(invoke('get_contract', { id: 9 })).rejects.toBe('Query returned no rows');
  });

  it('rejects, not throws, when the page runs outside the shell', async () => {
    delete window.__DOVREL__;
    const pending = invoke('get_next_serial');
    expect(pending).toBeInstanceOf(Promise);
    await expect(pending).rejects.toBeInstanceOf(TypeError);
  });
});

describe('the seven calls', () => {
  const record = { seller_name: 'أحمد', total_amount: 1500, paid_amount: 500, remaining_amount: 1000 };

  it.each([
    ['createContract', [record], 'create_contract', { contract: record }],
    ['getContract', [12], 'get_contract', { id: 12 }],
    ['updateContract', [{ ...record, id: 12 }], 'update_contract', { contract: { ...record, id: 12 } }],
    ['deleteContract', [12], 'delete_contract', { id: 12 }],
    ['searchContracts', ['VIN 42'], 'search_contracts', { query: 'VIN 42' }],
    ['getContractsList', [{ offset: 40, limit: 20, page: 3 }], 'get_contracts_list', { offset: 40, limit: 20 }],
    ['getContractsList', [{ offset: -5, limit: 1000 }], 'get_contracts_list', { offset: -5, limit: 1000 }],
    ['getNextSerial', [], 'get_next_serial', {}],
  ])('%s sends its command with its argument object', async (name, args, cmd, expected) => {
    shellInvoke.mockResolvedValueOnce('reply');
    await expect(api[name](...args)).resolves.toBe('reply');
    expect(shellInvoke).toHaveBeenCalledTimes(1);
    expect(shellInvoke.mock.calls[0][0]).toBe(cmd);
    expect(shellInvoke.mock.calls[0][1]).toStrictEqual(expected);
  });

  it('passes the back end error text through unchanged', async () => {
    shellInvoke.mockRejectedValueOnce('No showroom registered.');
    await expect(api.getNextSerial()).rejects.toBe('No showroom registered.');
  });

  it('resolves a delete of a missing contract with null', async () => {
    shellInvoke.mockResolvedValueOnce(null);
    await expect(api.deleteContract(404)).resolves.toBeNull();
  });
});

describe('time-out', () => {
  it('rejects at 5 s with "timeout" when the back end answers after 6 s, and drops the late answer', async () => {
    vi.useFakeTimers();
    shellInvoke.mockImplementation(() => new Promise((resolve) => setTimeout(() => resolve({ id: 1 }), 6000)));
    const call = api.getContract(1);
    const state = settledState(call);
    const outcome = call.catch((error) => error);

    await vi.advanceTimersByTimeAsync(4999);
    expect(state.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    const error = await outcome;
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe('timeout');

    await vi.advanceTimersByTimeAsync(2000);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('drops a late failure without an unhandled rejection', async () => {
    vi.useFakeTimers();
    shellInvoke.mockImplementation(
      () => new Promise((_, reject) => setTimeout(() => reject('Database integrity check failed.'), 6000)),
    );
    const outcome = api.createContract({}).catch((error) => error.message);
    await vi.advanceTimersByTimeAsync(5000);
    await expect(outcome).resolves.toBe('timeout');
    await vi.advanceTimersByTimeAsync(1000);
  });

  it.each([
    ['a reply', () => Promise.resolve(3)],
    ['a failure', () => Promise.reject('No showroom registered.')],
  ])('clears the timer after %s that comes at once', async (_, reply) => {
    vi.useFakeTimers();
    shellInvoke.mockImplementation(reply);
    await api.getNextSerial().catch(() => {});
    expect(vi.getTimerCount()).toBe(0);
  });

  it('waits 15 s by default', async () => {
    vi.useFakeTimers();
    const call = api.withTimeout(new Promise(() => {}));
    const state = settledState(call);
    const outcome = call.catch((error) => error.message);
    await vi.advanceTimersByTimeAsync(14999);
    expect(state.settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(outcome).resolves.toBe('timeout');
  });

  it('settles with the call when it comes first, either way', async () => {
    vi.useFakeTimers();
    await expect(api.withTimeout(Promise.resolve('ok'), 10)).resolves.toBe('ok');
    await expect(api.withTimeout(Promise.reject('bad'), 10)).rejects.toBe('bad');
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('getCurrentShowroom', () => {
  it.each([
    [{ name: 'معرض النور', address: 'بغداد' }],
    [null],
  ])('asks the back end for the current showroom and gives its answer (%j)', async (reply) => {
    shellInvoke.mockResolvedValueOnce(reply);
    await expect(api.getCurrentShowroom()).resolves.toStrictEqual(reply);
    expect(shellInvoke.mock.calls[0][0]).toBe('get_current_showroom');
    expect(shellInvoke.mock.calls[0][1]).toStrictEqual({});
  });

  it('waits at most 5 s', async () => {
    vi.useFakeTimers();
    shellInvoke.mockReturnValueOnce(new Promise(() => {}));
    const outcome = api.getCurrentShowroom().catch((error) => error.message);
    await vi.advanceTimersByTimeAsync(5000);
    await expect(outcome).resolves.toBe('timeout');
  });
});

describe('openUrl', () => {
  it('asks the opener to open the address, with the default handler when none is named', async () => {
    shellInvoke.mockResolvedValueOnce('ignored');
    await expect(openUrl('https://example.com/')).resolves.toBeUndefined();
    expect(shellInvoke.mock.calls[0][0]).toBe('plugin:opener|open_url');
    expect(JSON.stringify(shellInvoke.mock.calls[0][1])).toBe('{"url":"https://example.com/"}');
  });

  it('names the application when one is given and passes its failure on', async () => {
    shellInvoke.mockRejectedValueOnce('not allowed');
    await expect(openUrl('mailto:a@b.c', 'thunderbird')).rejects.toBe('not allowed');
    expect(shellInvoke.mock.calls[0][1]).toStrictEqual({ url: 'mailto:a@b.c', with: 'thunderbird' });
  });
});
