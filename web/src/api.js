// Command calls of the pages: each names its command, builds the argument object and waits at
// most CALL_TIMEOUT_MS. A time-out does not stop the command; its late answer is dropped.
import { invoke } from './core/index.js';

const CALL_TIMEOUT_MS = 5000;

/** Settles with `pending`, or rejects with Error("timeout") after `ms`; the timer is always cleared. */
export function withTimeout(pending, ms = 15000) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('timeout')), ms);
  });
  return Promise.race([pending, timeout]).finally(() => clearTimeout(timer));
}

function call(cmd, args) {
  return withTimeout(invoke(cmd, args), CALL_TIMEOUT_MS);
}

export async function createContract(contract) {
  return call('create_contract', { contract });
}

export async function getContract(id) {
  return call('get_contract', { id });
}

export async function updateContract(contract) {
  return call('update_contract', { contract });
}

export async function deleteContract(id) {
  return call('delete_contract', { id });
}

export async function searchContracts(query) {
  return call('search_contracts', { query });
}

export async function getContractsList({ offset, limit }) {
  return call('get_contracts_list', { offset, limit });
}

export async function getNextSerial() {
  return call('get_next_serial', {});
}

/** Name and address of the current showroom (the newest registered one), or null when none is. */
export async function getCurrentShowroom() {
  return call('get_current_showroom', {});
}
