// The floor view: the console's state over a WebSocket, drawn as text only.
// Every outside text (team and player names, serials, messages) is set with
// textContent, never as markup.
'use strict';

const TEXTS = {
  zh: {
    title: 'QUVAN 场地视图', alerts: '提醒', teams: '运行中的队伍', map: '场地地图', headsets: '头显',
    noAlerts: '没有未确认的提醒', noTeams: '没有运行中的队伍', noHeadsets: '没有头显',
    ack: '确认', pause: '暂停', resume: '继续', cancel: '取消',
    confirmPause: '暂停队伍 {0}？', confirmResume: '继续队伍 {0}？',
    stage: '阶段', elapsed: '已进行', players: '玩家', notMatched: '与启播参数不匹配',
    free: '空闲', starting: '启动中', 'in-team': '游戏中', lost: '已断开', charging: '充电中',
    bridgeUp: '桥接已连接', bridgeDown: '桥接未连接', live: '已连接',
    gone: '与播控台的连接已断开，正在重新连接…', keyChanged: '访问密钥已更换，请在播控台重新扫描二维码。',
    failed: '操作未送达播控台',
  },
  en: {
    title: 'QUVAN floor view', alerts: 'Alerts', teams: 'Running teams', map: 'Venue map', headsets: 'Headsets',
    noAlerts: 'No open alerts', noTeams: 'No running teams', noHeadsets: 'No headsets',
    ack: 'Acknowledge', pause: 'Pause', resume: 'Resume', cancel: 'Cancel',
    confirmPause: 'Pause team {0}?', confirmResume: 'Resume team {0}?',
    stage: 'Stage', elapsed: 'Elapsed', players: 'Players', notMatched: 'Does not match the launch parameters',
    free: 'Free', starting: 'Starting', 'in-team': 'In team', lost: 'Lost', charging: 'charging',
    bridgeUp: 'Bridge connected', bridgeDown: 'Bridge not connected', live: 'Connected',
    gone: 'The console cannot be reached; reconnecting…', keyChanged: 'The access key was replaced: scan the QR code at the desk again.',
    failed: 'The console did not receive this',
  },
};

let lang = 'zh';
let latest = null;
let socket = null;
let lastMessageAt = 0;
let retryMs = 500;
let keyChanged = false;
let pendingConfirm = null;
const decoder = new TextDecoder('utf-8');

function t(key) { return (TEXTS[lang] || TEXTS.zh)[key] || key; }
function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = String(text);
  return node;
}
function byId(id) { return document.getElementById(id); }
function mmss(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

function staticTexts() {
  document.documentElement.lang = lang === 'en' ? 'en' : 'zh';
  byId('title').textContent = t('title');
  document.title = t('title');
  byId('alerts-title').textContent = t('alerts');
  byId('teams-title').textContent = t('teams');
  byId('map-title').textContent = t('map');
  byId('headsets-title').textContent = t('headsets');
  byId('confirm-no').textContent = t('cancel');
}

function showGone(message) {
  const gone = byId('gone');
  gone.textContent = message;
  gone.hidden = false;
  // What stays on screen is no longer live: it says so by fading.
  document.body.classList.add('stale');
  const link = byId('link');
  link.textContent = message === t('keyChanged') ? '' : '…';
  link.classList.add('down');
}

function hideGone() {
  byId('gone').hidden = true;
  document.body.classList.remove('stale');
}

async function act(body) {
  try {
    const answer = await fetch('/action', {
      method: 'POST', credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', 'X-Quvan-Floor': '1' },
      body: JSON.stringify(body),
    });
    if (!answer.ok) showToast(t('failed'));
  } catch (e) {
    showToast(t('failed'));
  }
}

function showToast(message) {
  const gone = byId('gone');
  gone.textContent = message;
  gone.hidden = false;
  setTimeout(() => { if (socket && socket.readyState === WebSocket.OPEN) hideGone(); }, 3000);
}

function ask(text, yesText, action) {
  pendingConfirm = action;
  byId('confirm-text').textContent = text;
  byId('confirm-yes').textContent = yesText;
  byId('confirm').hidden = false;
}

// Keeps one element per item (by key) and updates it in place, so a button
// a finger is on stays the same element while states arrive.
function syncList(container, items, keyOf, create, update) {
  const existing = new Map();
  for (const child of Array.from(container.children)) existing.set(child.dataset.key, child);
  const seen = new Set();
  let previous = null;
  for (const item of items) {
    const key = String(keyOf(item));
    if (seen.has(key)) continue;
    seen.add(key);
    let node = existing.get(key);
    if (!node) {
      node = create();
      node.dataset.key = key;
    }
    node.item = item;
    update(node, item);
    const expected = previous ? previous.nextSibling : container.firstChild;
    if (node !== expected) container.insertBefore(node, expected);
    previous = node;
  }
  for (const [key, node] of existing) {
    if (!seen.has(key)) node.remove();
  }
}

function setText(node, text) {
  const value = String(text);
  if (node.textContent !== value) node.textContent = value;
}

function setClass(node, name) {
  if (node.className !== name) node.className = name;
}

function part(node, name) { return node.querySelector('[data-part="' + name + '"]'); }

function withParts(tag, className, parts) {
  const node = el(tag, className);
  for (const [partTag, partClass, name] of parts) {
    const child = el(partTag, partClass);
    child.dataset.part = name;
    node.appendChild(child);
  }
  return node;
}

function renderAlerts(state) {
  byId('alerts-empty').hidden = state.alerts.length > 0;
  setText(byId('alerts-empty'), t('noAlerts'));
  syncList(byId('alerts'), state.alerts, (a) => a.id, () => {
    const item = el('li');
    const text = withParts('div', 'text', [['span', 'kind', 'kind'], ['span', 'subject', 'subject'],
      ['span', 'message', 'message'], ['div', 'time', 'time']]);
    const button = el('button', 'primary ack');
    button.type = 'button';
    button.dataset.part = 'ack';
    button.addEventListener('click', () => act({ do: 'ack', alert: item.item.id }));
    item.appendChild(text);
    item.appendChild(button);
    return item;
  }, (item, alert) => {
    item.dataset.alert = alert.id;
    setText(part(item, 'kind'), alert.kind);
    setText(part(item, 'subject'), alert.subject ? alert.subject + ' ' : '');
    setText(part(item, 'message'), alert.message);
    setText(part(item, 'time'), alert.time);
    setText(part(item, 'ack'), t('ack'));
  });
}

function renderTeams(state) {
  byId('teams-empty').hidden = state.teams.length > 0;
  setText(byId('teams-empty'), t('noTeams'));
  syncList(byId('teams'), state.teams, (team) => team.id, () => {
    const card = withParts('div', 'team', [['div', 'name', 'name'], ['div', 'line', 'content'],
      ['div', 'line', 'stage'], ['div', 'line', 'progress'], ['div', 'warn', 'warn']]);
    const buttons = el('div', 'buttons');
    const pause = el('button', 'danger pause');
    pause.type = 'button';
    pause.dataset.part = 'pause';
    pause.addEventListener('click', () => {
      const team = card.item;
      ask(t('confirmPause').replace('{0}', team.name || team.id), t('pause'), () => act({ do: 'pause', team: team.id }));
    });
    const resume = el('button', 'resume');
    resume.type = 'button';
    resume.dataset.part = 'resume';
    resume.addEventListener('click', () => {
      const team = card.item;
      ask(t('confirmResume').replace('{0}', team.name || team.id), t('resume'), () => act({ do: 'resume', team: team.id }));
    });
    buttons.appendChild(pause);
    buttons.appendChild(resume);
    card.appendChild(buttons);
    return card;
  }, (card, team) => {
    card.dataset.team = team.id;
    setClass(card, 'team' + (team.alert ? ' alert' : ''));
    const colour = /^#[0-9a-fA-F]{6}$/.test(team.colour) ? team.colour : '#6b7485';
    if (card.style.borderLeftColor !== colour) card.style.borderLeftColor = colour;
    setText(part(card, 'name'), team.name || team.id);
    setText(part(card, 'content'), team.content);
    setText(part(card, 'stage'), t('stage') + ': ' + (team.stage || '-'));
    setText(part(card, 'progress'), t('elapsed') + ': ' + mmss(team.elapsed) + ' · ' + t('players') + ': ' + team.players);
    setText(part(card, 'warn'), team.matched ? '' : t('notMatched'));
    setText(part(card, 'pause'), t('pause'));
    setText(part(card, 'resume'), t('resume'));
  });
}

function renderHeadsets(state) {
  byId('headsets-empty').hidden = state.headsets.length > 0;
  setText(byId('headsets-empty'), t('noHeadsets'));
  syncList(byId('headsets'), state.headsets, (h) => h.number + '/' + h.serial, () => {
    const card = withParts('div', 'headset', [['span', 'number', 'number'], ['span', 'status', 'status'],
      ['div', 'serial', 'serial'], ['div', 'battery', 'battery']]);
    return card;
  }, (card, headset) => {
    const status = ['free', 'starting', 'in-team', 'lost'].includes(headset.status) ? headset.status : 'free';
    card.dataset.serial = headset.serial;
    setClass(card, 'headset ' + status + (headset.alert ? ' alert' : ''));
    setText(part(card, 'number'), headset.number);
    setClass(part(card, 'status'), 'status ' + status);
    setText(part(card, 'status'), t(status));
    setText(part(card, 'serial'), headset.serial);
    const battery = part(card, 'battery');
    if (typeof headset.battery === 'number') {
      const low = headset.battery < 10 && !headset.charging;
      setClass(battery, 'battery' + (low ? ' low' : ''));
      setText(battery, headset.battery + ' %' + (headset.charging ? ' · ' + t('charging') : ''));
    } else {
      setText(battery, '');
    }
  });
}

function renderMap(state) {
  const canvas = byId('map');
  const width = canvas.clientWidth || 600;
  const height = Math.round(width * 0.66);
  const ratio = window.devicePixelRatio || 1;
  if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
  }
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  const points = state.area.concat(state.players.map((p) => [p[0], p[1]]));
  if (points.length === 0) return;
  let minX = Infinity, maxX = -Infinity, minZ = Infinity, maxZ = -Infinity;
  for (const [x, z] of points) {
    minX = Math.min(minX, x); maxX = Math.max(maxX, x);
    minZ = Math.min(minZ, z); maxZ = Math.max(maxZ, z);
  }
  const margin = 14;
  const scale = Math.min((width - 2 * margin) / Math.max(maxX - minX, 1), (height - 2 * margin) / Math.max(maxZ - minZ, 1));
  // Centred, x to the right and z up, as the desk's map shows the floor.
  const left = (width - (maxX - minX) * scale) / 2;
  const bottom = height - (height - (maxZ - minZ) * scale) / 2;
  const sx = (x) => left + (x - minX) * scale;
  const sy = (z) => bottom - (z - minZ) * scale;
  if (state.area.length > 2) {
    g.beginPath();
    state.area.forEach(([x, z], i) => (i ? g.lineTo(sx(x), sy(z)) : g.moveTo(sx(x), sy(z))));
    g.closePath();
    g.strokeStyle = '#2f6fde';
    g.lineWidth = 2;
    g.stroke();
  }
  const colours = state.teams.map((team) => (/^#[0-9a-fA-F]{6}$/.test(team.colour) ? team.colour : '#6b7485'));
  for (const [x, z, team] of state.players) {
    g.beginPath();
    g.arc(sx(x), sy(z), 5, 0, 2 * Math.PI);
    g.fillStyle = colours[team] || '#6b7485';
    g.fill();
  }
}

function render(state) {
  if (state.lang !== lang) {
    lang = state.lang === 'en' ? 'en' : 'zh';
    staticTexts();
  }
  const link = byId('link');
  link.textContent = state.bridge ? t('bridgeUp') : t('bridgeDown');
  link.classList.toggle('down', !state.bridge);
  renderAlerts(state);
  renderTeams(state);
  renderMap(state);
  renderHeadsets(state);
}

async function whyClosed() {
  try {
    const answer = await fetch('/session', { credentials: 'same-origin', cache: 'no-store' });
    if (answer.status === 401) {
      keyChanged = true;
      showGone(t('keyChanged'));
      return;
    }
  } catch (e) {
    // Unreachable: the console is gone, or the network is.
  }
  showGone(t('gone'));
}

function connect() {
  if (keyChanged) return;
  socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
  socket.onopen = () => { retryMs = 500; lastMessageAt = Date.now(); };
  socket.binaryType = 'arraybuffer';
  socket.onmessage = (event) => {
    lastMessageAt = Date.now();
    hideGone();
    try {
      latest = JSON.parse(typeof event.data === 'string' ? event.data : decoder.decode(event.data));
    } catch (e) {
      return;
    }
    render(latest);
  };
  socket.onclose = () => {
    socket = null;
    whyClosed().then(() => {
      if (!keyChanged) {
        setTimeout(connect, retryMs);
        retryMs = Math.min(retryMs * 2, 5000);
      }
    });
  };
}

// The console sends at least every 5 s; silence for longer means it is gone.
setInterval(() => {
  if (socket && socket.readyState === WebSocket.OPEN && Date.now() - lastMessageAt > 12000) {
    showGone(t('gone'));
    socket.close();
  }
}, 2000);

window.addEventListener('resize', () => { if (latest) renderMap(latest); });
document.addEventListener('DOMContentLoaded', () => {
  staticTexts();
  byId('confirm-yes').addEventListener('click', () => {
    byId('confirm').hidden = true;
    if (pendingConfirm) pendingConfirm();
    pendingConfirm = null;
  });
  byId('confirm-no').addEventListener('click', () => {
    byId('confirm').hidden = true;
    pendingConfirm = null;
  });
  connect();
});
