// Callers from a web browser: Debian's Chromium, headless, driven through its
// DevTools protocol by puppeteer-core, opens the terminal page that websockify
// serves and bridges to the door's raw listener (systemd-socket-activate
// --accept --inetd, one door process per connection, as the socket unit
// starts them), all on 127.0.0.1.
//
// One caller types a name and reads the demo's title screen from the
// terminal's own buffer (where the door put it, in its colours), searches an
// element by name (with a Backspace on the way), reads the record with its
// memo and leaves with Q, meeting the "Returning to" line with the board's
// code page 437 name. Meanwhile three WebSockets opened from a second page
// misbehave (1 MB of noise, silence, a close in mid-visit); each door process
// of theirs ends within its limits, the first caller is served throughout,
// and a caller after them all reaches the title again.
//
// Usage: node browser_visit.cjs --build BUILD_DIR --modules NODE_MODULES_DIR
// Exits 77 (skipped) when Chromium, websockify or systemd-socket-activate is
// missing; ./run test installs them.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const net = require('net');
const path = require('path');

const limits = {
  step: 20000,           // one screen to come, ms
  badInputEnd: 60000,    // a misbehaving connection's door process to end, ms
  processEnd: 10000,     // a door process to end after its caller left, ms
  screenshot: 30000,     // a screenshot for the reader of the log, ms
};

function option(name) {
  const at = process.argv.indexOf(name);
  if (at < 0 || at + 1 >= process.argv.length) throw new Error(`${name} is missing`);
  return process.argv[at + 1];
}

const buildDir = path.resolve(option('--build'));
const modulesDir = path.resolve(option('--modules'));
const workDir = path.join(buildDir, 'web-test');

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(77);
}

function findProgram(names) {
  for (const name of names) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  return null;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A port free on 127.0.0.1 at this moment.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const deadline = Date.now() + ms;
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1');
      socket.on('connect', () => { socket.destroy(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (open) return;
    await sleep(100);
  }
  throw new Error(`nothing listens on 127.0.0.1:${port} after ${ms} ms`);
}

async function waitUntil(what, test, ms) {
  const deadline = Date.now() + ms;
  for (;;) {
    const value = test();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${ms} ms: ${what}`);
    await sleep(100);
  }
}

// Processes started by this test, ended by their own ids at the end.
const started = [];

function start(name, program, args, options = {}) {
  const log = fs.openSync(path.join(workDir, `${name}.log`), 'w');
  const child = childProcess.spawn(program, args, { stdio: ['ignore', log, log], ...options });
  fs.closeSync(log);
  child.name = name;
  started.push(child);
  return child;
}

async function stopAll() {
  for (const child of started) {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  }
  const deadline = Date.now() + 5000;
  for (const child of started) {
    while (child.exitCode === null && child.signalCode === null && Date.now() < deadline) {
      await sleep(50);
    }
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
}

// The processes below `root` (their ids), read from /proc.
function descendants(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch (e) {
      // ended meanwhile
    }
  }
  const below = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!below.has(pid) && below.has(parent)) {
        below.add(pid);
        grew = true;
      }
    }
  }
  below.delete(root);
  return [...below];
}

// The board's name, as TARNWELL.DEF holds it: code page 437 bytes, box
// drawing and blocks among them, that a UTF-8 caller sees as these glyphs.
const boardNameCp437 = Buffer.from([
  0xcd, 0xb5, 0x20, ...Buffer.from('Tarnwell Demo Board', 'latin1'), 0x20, 0xc6, 0xcd, 0x20,
  0xb0, 0xb1, 0xb2, 0xdb,
]);
const boardNameShown = '═╡ Tarnwell Demo Board ╞═ ░▒▓█';

// The demo's files in a folder of the test's own, its board named above and
// an idle limit of 15 seconds, so that a caller who stops typing is logged
// off within the test's time.
function makeDoorDirectory() {
  const door = path.join(workDir, 'door');
  fs.cpSync(path.join(buildDir, 'demo'), door, { recursive: true });
  const items = fs.readFileSync(path.join(door, 'TARNWELL.DEF'), 'latin1').split(/\r?\n/);
  items[4] = boardNameCp437.toString('latin1');
  items[10] = '0.25';
  fs.writeFileSync(path.join(door, 'TARNWELL.DEF'), Buffer.from(items.join('\n'), 'latin1'));
  return door;
}

// What the terminal of `page` shows: its 25 rows as text.
function screenRows(page) {
  return page.evaluate(() => {
    const buffer = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; y++) {
      rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    }
    return rows;
  });
}

// Waits until row `row` (from 1) of the page's terminal holds `text` at
// `column` (from 1). Gives the rows.
async function waitForText(page, row, column, text, ms = limits.step) {
  try {
    await page.waitForFunction(
      (row, column, text) => {
        if (!window.term) return false;
        const buffer = window.term.buffer.active;
        const line = buffer.getLine(buffer.viewportY + row - 1);
        if (!line) return false;
        const shown = line.translateToString(true);
        return shown.startsWith(text, column - 1);
      },
      { timeout: ms, polling: 50 },
      row, column, text);
  } catch (e) {
    throw new Error(`"${text}" did not come at row ${row}, column ${column}:\n` +
                    (await screenRows(page).catch(() => [])).join('\n'));
  }
  return screenRows(page);
}

// Waits for a row that reads `text` (trailing blanks aside) and gives its
// number (from 1).
async function waitForRow(page, text) {
  try {
    const found = await page.waitForFunction(
      (text) => {
        const buffer = window.term.buffer.active;
        for (let y = 0; y < window.term.rows; y++) {
          if (buffer.getLine(buffer.viewportY + y).translateToString(true).trimEnd() === text) return y + 1;
        }
        return false;
      },
      { timeout: limits.step, polling: 50 }, text.trimEnd());
    return await found.jsonValue();
  } catch (e) {
    throw new Error(`no row "${text}":\n${(await screenRows(page).catch(() => [])).join('\n')}`);
  }
}

// The colours of one cell (row and column from 1): palette numbers, or -1
// for the terminal's default colour.
function cellColours(page, row, column) {
  return page.evaluate((row, column) => {
    const buffer = window.term.buffer.active;
    const cell = buffer.getLine(buffer.viewportY + row - 1).getCell(column - 1);
    return {
      foreground: cell.isFgDefault() ? -1 : cell.getFgColor(),
      background: cell.isBgDefault() ? -1 : cell.getBgColor(),
      bold: cell.isBold() !== 0,
      char: cell.getChars(),
    };
  }, row, column);
}

function cursor(page) {
  return page.evaluate(() => ({
    row: window.term.buffer.active.cursorY + 1,
    column: window.term.buffer.active.cursorX + 1,
  }));
}

let failures = 0;
function check(condition, what) {
  if (condition) {
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAILED: ${what}`);
  }
}
function checkEqual(actual, expected, what) {
  const same = JSON.stringify(actual) === JSON.stringify(expected);
  check(same, same ? what : `${what}: got ${JSON.stringify(actual)}, expected ${JSON.stringify(expected)}`);
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const namePrompt = 'What is your name? ';
const titleRow = '         |            THE PERIODIC TABLE OF THE ELEMENTS             |';

// Opens the page and answers the name prompt; gives the times from opening
// the page to the prompt and to the title screen.
async function callAndReachTitle(page, url, name) {
  const opened = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.term !== undefined, { timeout: limits.step });
  await waitForName(page);
  const prompted = Date.now();
  await page.evaluate(() => window.term.focus());
  await typeLine(page, name);
  await waitForText(page, 6, 1, titleRow);
  const titled = Date.now();
  return { toPrompt: prompted - opened, toTitle: titled - opened, nameToTitle: titled - prompted };
}

// tarnwell-serve's question, with the cursor after it.
async function waitForName(page) {
  const row = await waitForRow(page, namePrompt);
  checkEqual(await cursor(page), { row, column: namePrompt.length + 1 },
             'the cursor stands after the name prompt');
}

// The first caller, from "<Press enter to continue>" on: the search menu,
// a search by name, the record with its memo, and Q.
async function searchAndLeave(page) {
  await waitForText(page, 24, 28, '<Press enter to continue>');
  checkEqual(await cursor(page), { row: 24, column: 53 }, 'the cursor stands after the title screen\'s prompt');
  await page.keyboard.press('Enter');
  await waitForText(page, 7, 22, '1.  Find an element by its name');
  await typeLine(page, '1');
  await waitForText(page, 14, 16, 'Element name: ');
  checkEqual(await cursor(page), { row: 14, column: 30 }, 'the cursor stands after "Element name: "');
  // Backspace rubs out a typed letter, as on a telnet line.
  await page.keyboard.type('Heliux');
  await waitForText(page, 14, 30, 'Heliux');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('m');
  await page.keyboard.press('Enter');
  const rows = await waitForText(page, 5, 5, 'Name       : Helium');
  check(rows[4].includes('Symbol     : He'), 'the record shows the symbol beside the name');
  const memo = rows.slice(14, 19).map((row) => row.trim()).join(' ');
  check(memo.startsWith('A noble gas first seen as a yellow line in the spectrum of the Sun'),
        `the record shows its memo: ${memo.slice(0, 70)}...`);
  check(rows.slice(14, 19).every((row) => row.length <= 77), 'the memo is wrapped before column 78');
  await screenshot(page, 'record.png');
  checkEqual(await cellColours(page, 23, 62), { foreground: 7, background: 1, bold: false, char: 'N' },
             'the browse menu\'s default "[N]" is drawn on the door\'s red (41)');
  checkEqual(await cellColours(page, 23, 64), { foreground: 7, background: 0, bold: false, char: 'e' },
             'and "ext:" after it on black again');
  await typeLine(page, 'Q');
  const returning = `Returning to ${boardNameShown}`;
  const last = await waitForRow(page, returning);
  check(last > 0, `Q ends the visit with "${returning}" (row ${last}), code page 437 shown as its glyphs`);
  await screenshot(page, 'returning.png');
  await page.waitForFunction(
    () => document.getElementById('status').textContent.includes('ended'),
    { timeout: limits.processEnd, polling: 100 });
  check(true, 'the page tells the caller that the call has ended');
}

// What the page's WebSockets say, seen through the DevTools protocol: the
// subprotocol of each handshake's answer, and the frames sent by kind.
async function watchWebSocketFrames(page) {
  const seen = { protocols: [], sent: { binary: 0, text: 0 } };
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  session.on('Network.webSocketHandshakeResponseReceived', (event) => {
    const headers = event.response.headers || {};
    const name = Object.keys(headers).find((key) => key.toLowerCase() === 'sec-websocket-protocol');
    seen.protocols.push(name ? headers[name] : '');
  });
  session.on('Network.webSocketFrameSent', (event) => {
    if (event.response.opcode === 2) seen.sent.binary++;
    if (event.response.opcode === 1) seen.sent.text++;
  });
  return seen;
}

// The screenshots are for a person reading the log; the test checks the
// terminal's cells, not the pictures. Headless Chromium draws WebGL in
// software, and on a loaded machine a capture has been seen to hang for
// minutes while the page itself went on: a capture that takes too long is
// given up and said so, and the visit's checks go on.
async function screenshot(page, name) {
  const file = path.join(workDir, name);
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve(false), limits.screenshot); });
  const taken = await Promise.race([page.screenshot({ path: file }).then(() => true, () => false), late]);
  clearTimeout(timer);
  console.log(taken ? `screenshot: ${file}` : `screenshot: ${name} not taken within ${limits.screenshot} ms`);
}

// Three WebSockets from the page side that misbehave; gives a promise for
// each, settled with how it ended. Run in the page, as a caller's browser
// would send them.
function misbehave(page, url) {
  return page.evaluate(async (url, limit) => {
    const open = (name) => new Promise((resolve) => {
      const socket = new WebSocket(url, ['binary']);
      socket.binaryType = 'arraybuffer';
      socket.name = name;
      socket.received = '';
      socket.addEventListener('message', (event) => {
        socket.received += new TextDecoder().decode(event.data, { stream: true });
      });
      socket.addEventListener('open', () => resolve(socket));
      socket.addEventListener('error', () => resolve(socket));
    });
    // How long a socket stayed open; null when it still was after `limit` ms.
    const ended = (socket, started) => new Promise((resolve) => {
      if (socket.readyState === WebSocket.CLOSED) resolve({ ms: Date.now() - started });
      socket.addEventListener('close', () => resolve({ ms: Date.now() - started }));
      setTimeout(() => resolve({ ms: null }), limit);
    });
    const started = Date.now();
    const names = ['promptNoise', 'visitNoise', 'silent', 'leaver'];
    const [promptNoise, visitNoise, silent, leaver] = await Promise.all(names.map(open));
    // 1 MB of random bytes in 64 KiB binary frames: once at the name
    // prompt, once in the visit, after a name.
    const noise = (socket) => {
      for (let sent = 0; sent < 1 << 20; sent += 1 << 16) {
        const chunk = new Uint8Array(1 << 16);
        crypto.getRandomValues(chunk);
        socket.send(chunk);
      }
    };
    noise(promptNoise);
    visitNoise.send(new TextEncoder().encode('Nora Noise\r'));
    noise(visitNoise);
    // A caller who gives a name, waits for the title screen and closes the
    // page in mid-visit.
    leaver.send(new TextEncoder().encode('Lee Leaver\r'));
    const leaverSawTitle = await new Promise((resolve) => {
      const deadline = Date.now() + 20000;
      const look = () => {
        if (leaver.received.includes('PERIODIC')) return resolve(true);
        if (Date.now() > deadline || leaver.readyState !== WebSocket.OPEN) return resolve(false);
        setTimeout(look, 50);
      };
      look();
    });
    leaver.close();
    const results = await Promise.all([promptNoise, visitNoise, silent, leaver].map((socket) => ended(socket, started)));
    const report = { leaverSawTitle };
    names.forEach((name, i) => { report[name] = results[i]; });
    report.visitNoiseAnswered = visitNoise.received.length;
    return report;
  }, url, limits.badInputEnd);
}

async function main() {
  const chromium = process.env.TARNWELL_CHROMIUM ||
                   findProgram(['chromium', 'chromium-browser', 'google-chrome-stable', 'google-chrome']);
  if (!chromium) skip('no Chromium on PATH (Debian: apt-get install chromium)');
  const websockify = findProgram(['websockify']);
  if (!websockify) skip('no websockify on PATH (Debian: apt-get install websockify)');
  const activate = findProgram(['systemd-socket-activate']);
  if (!activate) skip('no systemd-socket-activate on PATH (Debian: apt-get install systemd)');
  const puppeteer = require(path.join(modulesDir, 'puppeteer-core'));

  fs.rmSync(workDir, { recursive: true, force: true });
  fs.mkdirSync(workDir, { recursive: true });
  const door = makeDoorDirectory();
  const rawPort = await freePort();
  const webPort = await freePort();

  const listener = startListener(activate, rawPort, door);
  await waitForPort(rawPort, 10000);
  start('websockify', websockify, [`--web=${path.join(buildDir, 'web')}`,
                                   `127.0.0.1:${webPort}`, `127.0.0.1:${rawPort}`]);
  await waitForPort(webPort, 10000);
  const url = `http://127.0.0.1:${webPort}/`;

  // The flags that keep Chromium from reaching out to the network, and
  // software WebGL (which headless Chromium gives only when asked) for the
  // page on loopback; its sandbox stays on unless the test runs as root,
  // where Chromium refuses to start with it.
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args,
    userDataDir: path.join(workDir, 'chromium-profile'),
    timeout: 60000,
  });
  try {
    const caller = await browser.newPage();
    await caller.setViewport({ width: 900, height: 620 });
    const frames = await watchWebSocketFrames(caller);
    const times = await callAndReachTitle(caller, url, 'Ada Lovelace');
    const timing = `opening the page to the title screen: ${times.toTitle} ms ` +
                   `(to the name prompt ${times.toPrompt} ms, name sent to title ${times.nameToTitle} ms)`;
    console.log(`time: ${timing}`);
    fs.writeFileSync(path.join(workDir, 'timing.txt'), timing + '\n');
    checkEqual(await caller.evaluate(() => document.querySelector('#terminal canvas') !== null), true,
               'the terminal is drawn by WebGL, box drawing and blocks as joined lines and solid cells');
    const rows = await screenRows(caller);
    checkEqual(rows[3], '         +-----------------------------------------------------------+',
               'the title screen\'s frame starts at row 4, column 10');
    checkEqual(rows[5], titleRow, 'the title stands at row 6 as the door put it');
    checkEqual(await cellColours(caller, 6, 23),
               { foreground: 7, background: 0, bold: false, char: 'T' },
               'the title is drawn in the door\'s colours (37;40: light grey on black)');
    checkEqual(await caller.evaluate(() => [window.term.cols, window.term.rows]), [80, 25],
               'the terminal is 80 by 25');
    checkEqual(await caller.title(), 'The Tarnwell Demo Board', 'the page\'s title comes from its settings');
    const telnet = await caller.evaluate(() => document.getElementById('telnet').textContent);
    checkEqual(telnet, 'Prefer a telnet client? Call telnet 127.0.0.1 2323',
               'the telnet line comes from the settings, with the page\'s host');
    await waitForText(caller, 24, 28, '<Press enter to continue>');
    await screenshot(caller, 'title.png');

    // The bad ones, from a second page, while the first caller waits at the title.
    const listenerPid = listener.pid;
    const before = descendants(listenerPid).length;
    const other = await browser.newPage();
    await other.goto(`${url}xterm/xterm.css`);
    const bad = misbehave(other, url);
    await searchAndLeave(caller);
    checkEqual(frames.protocols, ['binary'], 'the page\'s WebSocket speaks websockify\'s binary subprotocol');
    check(frames.sent.binary > 0 && frames.sent.text === 0,
          `the caller's keys went out in binary frames only (${frames.sent.binary} binary, ${frames.sent.text} text)`);
    const result = await bad;
    console.log(`bad input: ${JSON.stringify(result)}`);
    check(result.leaverSawTitle, 'the caller who closes in mid-visit had reached the title');
    check(result.promptNoise.ms !== null,
          `1 MB of noise at the name prompt: its connection ended after ${result.promptNoise.ms} ms`);
    check(result.visitNoise.ms !== null,
          `1 MB of noise in a visit: its door process ended after ${result.visitNoise.ms} ms`);
    check(result.silent.ms !== null, `silence: its connection ended after ${result.silent.ms} ms`);
    check(result.leaver.ms !== null, `closed in mid-visit: closed after ${result.leaver.ms} ms`);
    await waitUntil('every door process to end', () => descendants(listenerPid).length === 0, limits.processEnd)
      .then(() => check(true, `no process of a connection is left (there were ${before} at the title)`))
      .catch((e) => check(false, e.message));

    // A caller after all of it is served as the first was, here in a
    // browser without WebGL: the terminal is drawn from the font instead.
    const later = await browser.newPage();
    await later.bringToFront();
    await later.setViewport({ width: 900, height: 620 });
    await later.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
      };
    });
    const laterTimes = await callAndReachTitle(later, url, 'Bea Later');
    check(true, `a caller after them reaches the title (${laterTimes.toTitle} ms)`);
    const drawnInElements = await later.waitForFunction(
      () => {
        const rows = document.querySelector('#terminal .xterm-rows');
        return rows !== null && rows.textContent.includes('PERIODIC');
      },
      { timeout: limits.step, polling: 100 }).then(() => true, () => false);
    checkEqual({ webgl: await later.evaluate(() => document.querySelector('#terminal canvas') !== null),
                 drawnInElements },
               { webgl: false, drawnInElements: true },
               'without WebGL the terminal is drawn in the page\'s own elements');
    await later.close();
    await other.close();

    // With the door's listener gone, the page says that the door cannot be
    // reached rather than that a call has ended.
    listener.kill('SIGTERM');
    await waitUntil('the listener to end', () => listener.exitCode !== null || listener.signalCode !== null,
                    limits.processEnd);
    const unreached = await browser.newPage();
    await unreached.goto(url);
    await unreached.waitForFunction(
      () => document.getElementById('status').classList.contains('closed'),
      { timeout: limits.step, polling: 100 });
    checkEqual(await unreached.evaluate(() => document.getElementById('status').textContent),
               'The door cannot be reached just now. Reload the page to try again.',
               'without the door\'s listener the page says the door cannot be reached');
  } finally {
    await browser.close();
  }
  console.log(`${failures === 0 ? 'passed' : 'FAILED'}: ${failures} checks failed`);
  return failures === 0 ? 0 : 1;
}

// The door's raw listener, as tarnwell-raw.socket and its service run it:
// one tarnwell-serve --raw --utf8 per connection, on standard input and
// output. The name must come within 10 seconds, so that silence ends soon.
function startListener(activate, port, door) {
  const state = path.join(workDir, 'state');
  fs.mkdirSync(state);
  return start('listener', activate, [
    '--accept', '--inetd', '-l', `127.0.0.1:${port}`,
    path.join(buildDir, 'tarnwell-serve'), '--raw', '--utf8', '--wait', '10', '--state-dir', state, door,
  ]);
}

main()
  .then(async (code) => { await stopAll(); process.exit(code); })
  .catch(async (error) => {
    console.error(error);
    await stopAll();
    process.exit(1);
  });
