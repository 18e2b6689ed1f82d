// The statistics' block on memory, in words a learner reads: the recall the model expected of
// the last 30 days' reviews and the recall that came, which parameters are in use and what they
// were fitted on; how well FSRS and SM-2 foretold recall behind 详情. The figures are made off
// the native side's command thread: while they are, the block says so and asks again each second.
import { $ } from './dom.js';
import { call } from './commands.js';

const POLL_MS = 1000;
let timer = null;
let stillOpen = function () { return false; };

const NAMES = { fsrs: 'FSRS', sm2: 'SM-2' };

function figure(v) {
  return typeof v === 'number' ? v.toFixed(3) : '—';
}

function dateOf(seconds) {
  const d = new Date(seconds * 1000);
  return (d.getMonth() + 1) + '月' + d.getDate() + '日';
}

function percent(v) {
  return typeof v === 'number' ? Math.round(v * 100) + '%' : '—';
}

function parametersText(m) {
  const judged = m.judged || 0;
  if (!m.fit) {
    return judged < m.needed
      ? '记忆参数：通用的默认值。复习满 ' + m.needed + ' 次（现在 ' + judged + ' 次）后可以按你的记录调整。'
      : '记忆参数：通用的默认值。可以按你的 ' + judged + ' 次复习调整。';
  }
  return '记忆参数：' + dateOf(m.fit.at) + '按你的 ' + m.fit.reviews + ' 次复习调整，' +
    (m.fit.used ? '预测更准（' + figure(m.fit.logLoss) + ' 对默认 ' + figure(m.fit.defaultLogLoss) + '），正在使用。'
      : '没有比默认值更准，仍用默认值。');
}

export function show(m) {
  clearTimeout(timer);
  if (!m) return;
  const scheduler = NAMES[m.scheduler] || 'FSRS';
  $('statsForecastBy').textContent = '（按 ' + scheduler + '）';
  $('memoryUsing').textContent = '现在安排复习的是 ' + scheduler + '。' +
    (m.reviews30 ? '预计与实际越接近，安排得越准。' : '');
  $('mPredicted').textContent = m.reviews30 ? percent(m.predicted30) : '—';
  $('mActual').textContent = m.reviews30 ? percent(m.retention30) : '—';
  $('mFsrsLoss').textContent = figure(m.model && m.model.logLoss);
  $('mFsrsRmse').textContent = figure(m.model && m.model.rmse);
  $('mSm2Loss').textContent = figure(m.ease && m.ease.logLoss);
  $('mSm2Rmse').textContent = figure(m.ease && m.ease.rmse);
  const facts = [];
  if (m.preparing) {
    facts.push('正在整理学习记录，整理好就计算。');
  } else if (m.available === false) {
    facts.push('学习记录暂不可用，无法计算。');
  }
  if (m.reviews30) {
    facts.push('近 30 天复习 ' + m.reviews30 + ' 次，记住 ' + Math.round(m.retention30 * 100) + '%。');
  } else if (m.judged !== undefined) {
    facts.push('近 30 天还没有复习过。');
  }
  if (m.judged !== undefined || m.fit) facts.push(parametersText(m));
  if (m.working && !m.preparing) facts.push('正在计算…');
  $('memoryFacts').textContent = facts.join(' ');
  $('statsFit').disabled = m.working || m.available === false || (m.judged || 0) < m.needed;
  if (m.working) timer = setTimeout(refresh, POLL_MS);
}

export function refresh() {
  return call('stats.memory').then(function (m) { if (stillOpen()) show(m); });
}

// `isOpen()` says whether the statistics are still shown: a closed overlay asks nothing more.
export function wire(isOpen) {
  stillOpen = isOpen;
  $('statsFit').addEventListener('click', function () {
    $('statsFit').disabled = true;
    call('memory.fit').then(function (m) { if (stillOpen()) show(m); });
  });
}
