// The caller's terminal: an 80x25 xterm.js screen joined to the door through
// websockify, which serves this page and passes each WebSocket's bytes to one
// door process and back. websockify takes binary frames only (a text frame
// closes the connection), so the keys go out as bytes: UTF-8, as the door
// reads a caller started with --utf8. The door's code page 437 comes back as
// UTF-8 too, box drawing and blocks included, which the WebGL renderer draws
// as joined lines and solid blocks rather than from the font.
'use strict';

(function () {
  // The door's sixteen colours, as a PC's colour text screen shows them.
  const pcColours = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  // settings.conf: "name = value" lines, "#" starts a comment line. An
  // unknown name is ignored, a missing file leaves the defaults.
  const defaults = { title: 'Tarnwell', telnet: '' };

  function parseSettings(text) {
    const settings = Object.assign({}, defaults);
    for (const raw of text.split(/\r\n|\r|\n/)) {
      const line = raw.trim();
      if (line === '' || line.startsWith('#')) continue;
      const equals = line.indexOf('=');
      if (equals < 0) continue;
      const name = line.slice(0, equals).trim().toLowerCase();
      if (Object.prototype.hasOwnProperty.call(defaults, name)) {
        settings[name] = line.slice(equals + 1).trim();
      }
    }
    return settings;
  }

  async function loadSettings() {
    try {
      const response = await fetch('settings.conf', { cache: 'no-cache' });
      if (response.ok) return parseSettings(await response.text());
    } catch (e) {
      // no settings file: the defaults stand
    }
    return Object.assign({}, defaults);
  }

  // {host} in a setting stands for the name of the host that served the page.
  function withHost(text) {
    return text.split('{host}').join(window.location.hostname);
  }

  function showSettings(settings) {
    const title = withHost(settings.title) || defaults.title;
    document.title = title;
    document.getElementById('title').textContent = title;
    document.getElementById('telnet').textContent = withHost(settings.telnet);
  }

  function setStatus(text, closed) {
    const status = document.getElementById('status');
    status.textContent = text;
    status.classList.toggle('closed', closed);
  }

  function makeTerminal() {
    const term = new Terminal({
      cols: 80,
      rows: 25,
      scrollback: 0,
      cursorBlink: true,
      fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', monospace",
      fontSize: 16,
      theme: pcColours,
      drawBoldTextInBrightColors: true,
    });
    term.open(document.getElementById('terminal'));
    // WebGL draws box drawing and block characters itself; where a browser
    // has no WebGL, the DOM renderer draws them from the font.
    try {
      const webgl = new WebglAddon.WebglAddon();
      webgl.onContextLoss(() => webgl.dispose());
      term.loadAddon(webgl);
    } catch (e) {
      console.info('WebGL is not available; the terminal is drawn from the font:', e);
    }
    return term;
  }

  function socketAddress() {
    const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    return scheme + '//' + window.location.host + '/';
  }

  function connect(term) {
    const socket = new WebSocket(socketAddress(), ['binary']);
    socket.binaryType = 'arraybuffer';
    const encoder = new TextEncoder();
    const send = (bytes) => {
      if (socket.readyState === WebSocket.OPEN) socket.send(bytes);
    };
    term.onData((data) => send(encoder.encode(data)));
    // Bytes xterm.js hands over as such (some mouse reports) go out unchanged.
    term.onBinary((data) => send(Uint8Array.from(data, (c) => c.charCodeAt(0) & 0xff)));
    let opened = false;
    socket.onopen = () => {
      opened = true;
      setStatus('Connected.', false);
      term.focus();
    };
    socket.onmessage = (event) => term.write(new Uint8Array(event.data));
    // websockify closes with 1011 when the door's socket does not answer.
    socket.onclose = (event) => {
      const reached = opened && event.code !== 1011;
      setStatus(reached ? 'The call has ended. Reload the page to call again.'
                        : 'The door cannot be reached just now. Reload the page to try again.', true);
      term.options.disableStdin = true;
      term.options.cursorBlink = false;
    };
    return socket;
  }

  async function start() {
    const term = makeTerminal();
    window.term = term;
    connect(term);
    showSettings(await loadSettings());
  }

  start();
})();
