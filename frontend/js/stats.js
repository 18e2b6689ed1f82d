// The statistics overlay: today, the streak, twelve weeks of activity, the reviews due in the
// next two weeks (charted with uPlot, loaded on the first opening), each book's mastered words
// and the words typed with the most wrong keys.
import { $ } from './dom.js';
import { state } from './state.js';
import { call } from './commands.js';
import * as senses from './senses.js';
import * as errors from './errors.js';
import * as memory from './memory_stats.js';

var WEEKS = 12;
var PREFETCH_AFTER_MS = 200;
var chart = null;
var chartLib = null; // a promise of uPlot, or of null when it cannot be loaded

function token(name) {
  return getComputedStyle(document.documentElement).getPropertyValue(name).trim();
}

// uPlot (50 KB) is needed only here: it is fetched at the first opening, never at start-up.
function loadChartLib() {
  if (window.uPlot) return Promise.resolve(window.uPlot);
  if (chartLib) return chartLib;
  chartLib = new Promise(function (resolve) {
    var css = document.createElement('link');
    css.rel = 'stylesheet';
    css.href = 'vendor/uPlot.min.css';
    document.head.appendChild(css);
    var script = document.createElement('script');
    script.src = 'vendor/uPlot.iife.min.js';
    script.onload = function () { resolve(window.uPlot || null); };
    script.onerror = function () { resolve(null); }; // the figures are shown as text instead
    document.body.appendChild(script);
  });
  return chartLib;
}

function isOpen() { return $('statsPanel').classList.contains('open'); }

function open() {
  $('statsPanel').classList.add('open');
  return refresh();
}

function close() {
  $('statsPanel').classList.remove('open');
  errors.drop();
}

function refresh() {
  memory.refresh(); // made on the native side's own time: shown when it comes
  return Promise.all([
    call('stats.history'),
    call('stats.schedule'),
    loadChartLib()
  ]).then(function (parts) {
    if (!isOpen()) return;
    showHistory(parts[0]);
    showSchedule(parts[1], parts[2], (parts[0] && parts[0].date) || localDate());
    // Once they are drawn: the error book's list is then ready when opened from here.
    setTimeout(function () { if (isOpen()) errors.prefetch(isOpen); }, PREFETCH_AFTER_MS);
  });
}

// The history is being upgraded: asked again.
function historyLater() {
  setTimeout(function () {
    if (isOpen()) call('stats.history').then(function (h) { if (isOpen()) showHistory(h); });
  }, errors.PREPARING_RETRY_MS);
}

function goalOf(history) {
  return history && typeof history.goal === 'number' ? history.goal : state.dailyGoal;
}

function showGoal(fill, done, goal) {
  var scale = 'scaleX(' + Math.min(1, Math.round(done / goal * 100) / 100) + ')';
  if (fill.style.transform !== scale) fill.style.transform = scale;
  fill.classList.toggle('reached', done >= goal);
}

function showHistory(h) {
  var note = $('statsNote');
  var available = !!h && h.available !== false;
  note.classList.toggle('hidden', available);
  if (h && h.preparing) {
    note.textContent = errors.PREPARING_TEXT + '，今日数字、活动和错键统计稍后显示。';
    historyLater();
  } else {
    note.textContent = available ? '' : '学习记录暂不可用' +
      (h && h.historyError ? '（' + h.historyError + '）' : '') +
      '：今日数字、活动和错键统计暂缺；练习、待复习和词库进度照常。';
  }
  var today = (h && h.today) || {};
  var answers = today.answers || 0;
  var goal = goalOf(h);
  $('sAnswers').textContent = String(answers);
  $('sNew').textContent = String(today.newWords || 0);
  $('sMinutes').textContent = String(today.minutes || 0);
  $('sAccuracy').textContent = answers ? Math.round((today.accuracy || 0) * 100) + '%' : '—';
  $('sStreak').textContent = String((h && h.streak) || 0);
  // The goal counts words, as 今日词 on the main screen does.
  $('sGoal').textContent = (today.words || 0) + ' / ' + goal;
  showGoal($('sGoalFill'), answers, goal);
  showHeatmap((h && h.days) || [], (h && h.date) || localDate(), goal);
  showWrongWords((h && h.wrongWords) || []);
}

// "2026-12-13" moved by `days`, read and written in UTC so no clock change shifts it.
function dayOf(date, days) {
  var parts = String(date).split('-');
  var t = Date.UTC(+parts[0], +parts[1] - 1, +parts[2]) + days * 86400000;
  return new Date(isNaN(t) ? Date.now() + days * 86400000 : t);
}

function heatLevel(count, goal) {
  if (count <= 0) return 0;
  if (count >= goal) return 4;
  if (count >= goal / 2) return 3;
  if (count >= goal / 4) return 2;
  return 1;
}

// Columns are weeks from Monday; the last column ends with today, the days after it hidden.
function showHeatmap(days, date, goal) {
  var grid = $('statsHeat');
  grid.textContent = '';
  var weekday = (dayOf(date, 0).getUTCDay() + 6) % 7; // Monday 0
  var shown = (WEEKS - 1) * 7 + weekday + 1;
  var first = days.length - shown;
  for (var i = 0; i < WEEKS * 7; i++) {
    var cell = document.createElement('i');
    var back = shown - 1 - i; // days before today
    if (back < 0) {
      cell.className = 'future';
    } else {
      var count = first + i >= 0 ? days[first + i] || 0 : 0;
      var d = dayOf(date, -back);
      cell.className = 'h' + heatLevel(count, goal);
      cell.title = (d.getUTCMonth() + 1) + '月' + d.getUTCDate() + '日 · ' + count + ' 次';
    }
    grid.appendChild(cell);
  }
}

function showWrongWords(words) {
  var list = $('statsWrong');
  list.textContent = '';
  if (!words.length) {
    var empty = document.createElement('li');
    empty.className = 'stats-empty';
    empty.textContent = '还没有拼错过的词。';
    list.appendChild(empty);
    return;
  }
  words.forEach(function (w) {
    var li = document.createElement('li');
    var meaning = senses.oneLine(w.pos, w.meaning);
    [['w-word', w.word], ['w-meaning', meaning], ['w-keys', '错键 ' + w.wrongKeys]]
      .forEach(function (part) {
        var span = document.createElement('span');
        span.className = part[0];
        span.textContent = part[1];
        li.appendChild(span);
      });
    li.title = meaning + ' · ' + w.answers + ' 次拼错';
    list.appendChild(li);
  });
}

// Each bar's day; the first also says its date, so the chart reads from a known day.
function dueLabel(date, i) {
  var d = dayOf(date, i);
  var day = (d.getUTCMonth() + 1) + '/' + d.getUTCDate();
  if (i === 0) return '今天 ' + day;
  if (i === 1) return '明天';
  return day;
}

// Steps of 1, 2 and 5 up to a million: some step keeps the count's labels apart.
var COUNT_STEPS = [];
for (var step = 1; step <= 1e6; step *= 10) COUNT_STEPS.push(step, 2 * step, 5 * step);

// The count axis is as wide as its widest label: "12000" needs more room than "40".
function countAxisWidth(u, values) {
  var longest = (values || []).reduce(function (n, v) { return Math.max(n, String(v).length); }, 1);
  return 16 + longest * 8;
}

function localDate() {
  var d = new Date();
  return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate();
}

function showSchedule(sched, uPlot, today) {
  var due = (sched && sched.due) || [];
  showForecast(due, uPlot, today);
  var box = $('statsBooks');
  box.textContent = '';
  ((sched && sched.books) || []).forEach(function (b) {
    var row = document.createElement('div');
    row.className = 'book-bar';
    var name = document.createElement('span');
    name.className = 'name';
    name.textContent = b.name || b.id;
    var bar = document.createElement('div');
    bar.className = 'goal-bar';
    var fill = document.createElement('div');
    fill.className = 'goal-fill';
    fill.style.width = (b.total ? Math.round(b.mastered / b.total * 100) : 0) + '%';
    bar.appendChild(fill);
    var count = document.createElement('span');
    count.className = 'count';
    count.textContent = b.mastered + ' / ' + b.total;
    row.appendChild(name);
    row.appendChild(bar);
    row.appendChild(count);
    box.appendChild(row);
  });
}

function forecastWidth() {
  return Math.max(200, $('statsForecast').clientWidth);
}

function showForecast(due, uPlot, today) {
  var box = $('statsForecast');
  if (chart) {
    chart.destroy();
    chart = null;
  }
  box.textContent = '';
  if (!uPlot) {
    box.textContent = due.map(function (n, i) { return dueLabel(today, i) + ' ' + n; })
      .join(' · ');
    return;
  }
  var xs = due.map(function (_, i) { return i; });
  var ink = token('--ink-3');
  chart = new uPlot({
    width: forecastWidth(),
    height: 180,
    legend: { show: false },
    cursor: { show: false },
    scales: {
      x: { time: false, range: [-0.6, Math.max(due.length, 1) - 0.4] },
      y: { range: function (u, min, max) { return [0, Math.max(4, Math.ceil(max * 1.15))]; } }
    },
    axes: [
      { stroke: ink, grid: { show: false }, ticks: { show: false }, incrs: [1, 2, 7], space: 40,
        values: function (u, splits) {
          // Today's date beside 今天 ran into the next label where days are two apart.
          return splits.map(function (i) {
            if (i === 0) return '今天';
            return i > 0 && i < due.length ? dueLabel(today, i) : '';
          });
        } },
      { stroke: ink, size: countAxisWidth, grid: { stroke: token('--line-soft') },
        ticks: { show: false }, incrs: COUNT_STEPS, space: 24 }
    ],
    series: [
      {},
      { label: '待复习', stroke: token('--gold'), fill: token('--gold-deep-a50'), width: 1,
        paths: uPlot.paths.bars({ size: [0.6, 36] }), points: { show: false } }
    ]
  }, [xs, due], box);
}

function onResize() {
  if (chart && isOpen()) chart.setSize({ width: forecastWidth(), height: 180 });
}

// The goal beside 今日词, updated with every answer.
function showTodayGoal() {
  $('stGoal').textContent = '/' + state.dailyGoal;
  showGoal($('goalFill'), state.wordCount, state.dailyGoal);
}

function wire() {
  $('statsBtn').addEventListener('click', open);
  $('statsClose').addEventListener('click', close);
  memory.wire(isOpen);
  // 待复习 on the main screen: the reviews of the next two weeks.
  $('dueBtn').addEventListener('click', function () {
    open().then(function () {
      $('statsForecast').closest('.stats-block').scrollIntoView({ block: 'nearest' });
    });
  });
  $('statsErrors').addEventListener('click', function () {
    errors.open(); // first: the list drawn ahead is kept
    close();
  });
  window.addEventListener('resize', onResize);
}

export { open, close, isOpen, wire, showTodayGoal };
