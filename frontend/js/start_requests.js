// The start's two questions, asked by a page script of their own that runs as soon as its few
// modules have arrived: the answers are on their way while the rest of the page still loads,
// instead of after it. Asked in this order, answered in it.
import { call } from './commands.js';

export function askNextWord() {
  return call('word.next', { mode: 'spelling' });
}

export const booted = call('boot');
export const firstWord = askNextWord();
