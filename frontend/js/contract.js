// What the native side declares of its commands and settings, from the boot answer: which
// commands report a save, each setting's kind, default, choices and range, and the shape of
// every answer. The page keeps no copy of these; a declaration it does not know stops it from
// starting, rather than letting it guess.
export const VERSION = 1;
const KINDS = new Set(['text', 'integer', 'number', 'boolean', 'list', 'object', 'any']);

let declared = null;

function settingProblem(s) {
  if (!s || typeof s.key !== 'string') return '设置没有名字';
  if (!KINDS.has(s.kind) || s.kind === 'list' || s.kind === 'object') return '不认识设置 ' + s.key + ' 的类型 ' + s.kind;
  if (s.choices !== undefined && !Array.isArray(s.choices)) return '设置 ' + s.key + ' 的选项不是列表';
  return '';
}

// What in `contract` this page cannot work with; empty when nothing. `controls(key)` answers
// whether the page has a control for a setting and which values its choices offer.
export function problems(contract, controls) {
  if (!contract || typeof contract !== 'object') return ['程序没有给出命令的声明'];
  if (contract.version !== VERSION) return ['不认识命令声明的版本 ' + contract.version];
  const out = [];
  for (const [name, command] of Object.entries(contract.commands || {})) {
    for (const arg of command.args || []) {
      if (!KINDS.has(arg.kind)) out.push('不认识命令 ' + name + ' 的参数 ' + arg.name + ' 的类型 ' + arg.kind);
    }
  }
  for (const s of contract.settings || []) {
    const problem = settingProblem(s);
    if (problem) { out.push(problem); continue; }
    const control = controls ? controls(s.key) : { found: true };
    if (!control.found) { out.push('页面上没有设置 ' + s.key + ' 的控件'); continue; }
    if (s.choices && control.values) {
      const missing = s.choices.filter(function (c) { return control.values.indexOf(c) < 0; });
      if (missing.length) out.push('设置 ' + s.key + ' 的选项 ' + missing.join('、') + ' 页面上没有');
    }
  }
  return out;
}

// Takes the declarations when this page knows them all; answers what it does not know.
export function take(contract, controls) {
  const found = problems(contract, controls);
  if (!found.length) declared = contract;
  return found;
}

export function saves(cmd) {
  const command = declared && declared.commands && declared.commands[cmd];
  return !!(command && command.saves);
}

export function settings() {
  return declared ? declared.settings : [];
}

export function setting(key) {
  return settings().find(function (s) { return s.key === key; }) || null;
}

function isKind(value, kind) {
  switch (kind) {
    case 'text': return typeof value === 'string';
    case 'integer': return Number.isInteger(value);
    case 'number': return typeof value === 'number' && Number.isFinite(value);
    case 'boolean': return typeof value === 'boolean';
    case 'list': return Array.isArray(value);
    case 'object': return !!value && typeof value === 'object' && !Array.isArray(value);
    default: return true;
  }
}

function objectProblem(command, object, where) {
  if (!isKind(object, 'object')) return where + '不是对象';
  const keys = command.answer.keys;
  for (const k of keys) {
    if (!(k.name in object)) {
      if (k.always) return where + '缺少 ' + k.name;
      continue;
    }
    if (!isKind(object[k.name], k.kind)) return where + k.name + ' 应为 ' + k.kind;
  }
  for (const name of Object.keys(object)) {
    const known = keys.some(function (k) { return k.name === name; }) ||
      (command.saves && (name === 'saved' || name === 'saveError'));
    if (!known) return where + '多了没有声明的 ' + name;
  }
  return '';
}

// What is wrong with an answer to `cmd` against `contract`, empty when nothing: the check the
// native side's tests make of its own answers, for the answers that stand in for it (the
// preview, scripted tests).
export function answerProblem(contract, cmd, answer) {
  const command = contract && contract.commands && contract.commands[cmd];
  if (!command) return '没有声明 ' + cmd;
  if (command.answer.kind === 'list') {
    if (!Array.isArray(answer)) return '应为列表';
    for (let i = 0; i < answer.length; i++) {
      const problem = objectProblem(command, answer[i], '第 ' + (i + 1) + ' 项');
      if (problem) return problem;
    }
    return '';
  }
  return objectProblem(command, answer, '');
}

// What is wrong with the arguments of a call to `cmd`, empty when nothing: the native side's
// door, for what stands in for it, so that a page sending what the program would refuse fails
// where it is tested.
export function argsProblem(contract, cmd, args) {
  const command = contract && contract.commands && contract.commands[cmd];
  if (!command) return '没有声明 ' + cmd;
  if (args === undefined || args === null) args = {};
  if (!isKind(args, 'object')) return '参数应为对象';
  for (const [name, value] of Object.entries(args)) {
    const arg = command.args.find(function (a) { return a.name === name; });
    if (!arg) return '参数 ' + name + ' 不是这个命令的参数';
    if (value === null || value === undefined) continue;
    // A setting the learner typed goes as typed; the native side refuses it in their words.
    if (arg.refusal) continue;
    if (!isKind(value, arg.kind)) return '参数 ' + name + ' 应为 ' + arg.kind;
    if (arg.choices && arg.choices.indexOf(value) < 0) return '参数 ' + name + ' 不在 ' + arg.choices.join('、') + ' 之中';
    if (typeof arg.low === 'number' && !(value >= arg.low && value <= arg.high)) return '参数 ' + name + ' 不在范围之内';
  }
  for (const arg of command.args) {
    if (arg.required && (args[arg.name] === undefined || args[arg.name] === null)) return '缺少参数 ' + arg.name;
  }
  return '';
}
