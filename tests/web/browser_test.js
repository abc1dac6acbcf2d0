// Plays the web build in headless chromium as a player on a phone would: waits for the first
// frame (several cold loads, for the figure), holds the gas pedal with a finger (and the wheel
// with another) and sees the car speed up, looks at the screen, switches the controls (which
// saves), reloads and finds them kept; then opens every other scene by its address: the demo
// and its ads, the three modes' first levels (driven by keyboard: they have no touch panels
// yet), and a bad address, which must say why instead of loading for ever.
// Run by tests/web/run.sh; PARKING_WEB_DIR is the built page, PARKING_CHROMIUM the browser.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('./serve');

const webDir = process.env.PARKING_WEB_DIR || path.join(__dirname, '../../build-web/web');
const shots = process.env.PARKING_WEB_SHOTS || path.join(path.dirname(webDir), 'shots');
const browserPath = process.env.PARKING_CHROMIUM || '/usr/bin/chromium';
// Generous limits for a loaded machine: the figures themselves are printed, not asserted on time.
const kWait = 90000;
// Loads of the page with nothing cached, for the first-frame figure.
const kColdLoads = Number(process.env.PARKING_WEB_COLD_LOADS || 5);

let server, browser, page, client, base, profile;
const figures = {};
// Every line the game printed, for what it says about itself (the quality it chose).
const logLines = [];

before(async () => {
  fs.mkdirSync(shots, { recursive: true });
  server = await serve(webDir, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'parking-chromium-'));
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
    '--autoplay-policy=user-gesture-required', `--user-data-dir=${profile}`];
  // Chromium's sandbox refuses to start as root; as any other user it stays on.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: browserPath, headless: true, args });
  page = await browser.newPage();
  page.on('console', (m) => {
    logLines.push(m.text());
    if (m.type() === 'error' || m.type() === 'warn') console.log(`page: ${m.text()}`);
  });
  page.on('pageerror', (e) => console.log(`page error: ${e.message}`));
  // A phone held sideways.
  await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
  client = await page.createCDPSession();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
  fs.writeFileSync(path.join(shots, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log(`web figures: ${JSON.stringify(figures)}`);
});

async function open(query = '') {
  await page.goto(base + 'index.html' + query, { waitUntil: 'load', timeout: kWait });
  await page.waitForFunction(() => window.parkingFirstFrameAt !== undefined, { timeout: kWait });
}

const frames = () => page.evaluate(() => window.parkingTest.frames());

async function waitFrames(n) {
  await page.waitForFunction((f) => window.parkingTest.frames() >= f, { timeout: kWait }, (await frames()) + n);
}

// The rectangle read in the same evaluation that finds the widget: read again afterwards, a
// button that a previous tap was just taking away would come back as null.
async function widget(name) {
  const found = await page.waitForFunction((n) => window.parkingTest.widget(n), { timeout: kWait }, name);
  return found.jsonValue();
}

const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });

async function tap(name, id = 9) {
  const c = centre(await widget(name));
  await touch('touchStart', [{ x: c.x, y: c.y, id }]);
  await waitFrames(3);
  await touch('touchEnd', []);
}

// Taps `name` once a second until `done` (a page function) holds: a button whose service is
// still starting up takes a tap and does nothing yet.
async function tapUntil(name, done, arg) {
  const end = Date.now() + kWait;
  for (;;) {
    if (await page.evaluate(done, arg)) return;
    if (Date.now() > end) {
      await page.screenshot({ path: path.join(shots, `failed-tapping-${name}.png`) });
      assert.fail(`tapping ${name} never led on (the screen: failed-tapping-${name}.png)`);
    }
    if (await page.evaluate((n) => window.parkingTest.widget(n), name)) await tap(name);
    await new Promise((r) => setTimeout(r, 1000));
  }
}

const shown = (name) => page.evaluate((n) => window.parkingTest.widget(n) !== null, name);

// Distinct colours in a screenshot, counted by the browser's own PNG decoder.
async function screenshot(name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  const data = fs.readFileSync(file).toString('base64');
  // Decoded in the game's own page: a second tab would send the game to the background and
  // back, and the return brings up an app-open ad over the controls.
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < px.length; i += 4 * 7) colours.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
    return { width: img.width, height: img.height, colours: colours.size };
  }, data);
}

test('the test drive starts, its size is within a phone download', async () => {
  // Every load a first visit's: nothing from the browser's cache, the whole download each time.
  await client.send('Network.setCacheDisabled', { cacheDisabled: true });
  const runs = [];
  let t;
  for (let i = 0; i < kColdLoads; ++i) {
    await open('?scene=TestDrive');  // the game itself starts at the splash
    t = await page.evaluate(() => {
      const all = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
      return { firstFrameMs: window.parkingFirstFrameAt, transferred: all.reduce((s, e) => s + (e.transferSize || 0), 0),
        files: all.map((e) => [e.name.split('/').pop().split('?')[0], e.transferSize, e.decodedBodySize]) };
    });
    runs.push(Math.round(t.firstFrameMs));
    assert.ok(t.transferred > 0 && t.transferred < 10 * 1024 * 1024, `transferred ${t.transferred} bytes`);
  }
  await client.send('Network.setCacheDisabled', { cacheDisabled: false });
  const sorted = [...runs].sort((a, b) => a - b);
  figures.firstFrameMs = { runs, min: sorted[0], median: sorted[sorted.length >> 1], max: sorted[sorted.length - 1] };
  figures.transferredBytes = t.transferred;
  figures.transferEncoding = 'gzip -9 (tests/web/serve.js)';
  // Browsers take brotli over HTTPS only, which a loopback test server has not: its size, for a
  // host that serves it, is counted here from the same files.
  const zlib = require('zlib');
  figures.brotliBytes = t.files.reduce((sum, [name]) => sum + zlib.brotliCompressSync(fs.readFileSync(path.join(webDir, name)),
    { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length, 0);
  figures.files = t.files;
  console.log(`first frame after navigation start, ${kColdLoads} cold loads: ${runs.join(', ')} ms; ` +
    `transferred ${(t.transferred / 1048576).toFixed(2)} MB with gzip (${(figures.brotliBytes / 1048576).toFixed(2)} MB with brotli)`);
  await widget('GasPedal');
  assert.ok(Math.abs(await page.evaluate(() => window.parkingTest.speed())) < 0.5, 'the car waits at the start');
  // This browser draws WebGL with SwiftShader, on the CPU: "auto" must see through the
  // browser's "WebKit WebGL" and pick the level a CPU can afford.
  const chosen = logLines.filter((l) => /quality \w+ \(auto\)/.test(l));
  assert.ok(chosen.length > 0, 'the game says which quality it chose');
  assert.match(chosen[chosen.length - 1], /quality low \(auto\)/);
});

test('holding the gas pedal with one finger while another holds the wheel speeds the car up', async () => {
  const gas = centre(await widget('GasPedal'));
  const wheel = await widget('SteeringWheel');
  const rim = { x: wheel.x + wheel.width / 2, y: wheel.y + wheel.height * 0.15 };
  await touch('touchStart', [{ x: rim.x, y: rim.y, id: 1 }]);
  await touch('touchStart', [{ x: rim.x, y: rim.y, id: 1 }, { x: gas.x, y: gas.y, id: 2 }]);
  await page.waitForFunction(() => window.parkingTest.speed() > 5, { timeout: kWait });
  figures.speedKmh = Math.round(await page.evaluate(() => window.parkingTest.speed()) * 10) / 10;
  const shot = await screenshot('test-drive.png');
  figures.testDriveShot = shot;
  await touch('touchEnd', []);
  assert.ok(shot.colours > 50, `the screen shows a scene (${shot.colours} colours)`);
});

test('switching the controls is saved in the browser and kept over a reload', async () => {
  assert.notStrictEqual(await page.evaluate(() => window.parkingTest.widget('SteeringWheel')), null);
  const stored = await page.evaluate(() => window.parkingTest.persisted());
  await tap('SchemeButton');
  await widget('TurnLeft');
  await page.waitForFunction((n) => window.parkingTest.persisted() > n, { timeout: kWait }, stored);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.parkingFirstFrameAt !== undefined, { timeout: kWait });
  await widget('TurnLeft');
  assert.strictEqual(await page.evaluate(() => window.parkingTest.widget('SteeringWheel')), null, 'the wheel stays hidden');
  const shot = await screenshot('after-reload.png');
  assert.ok(shot.colours > 50, `the screen shows a scene (${shot.colours} colours)`);
});

test('the demo scene draws, and its buttons show a banner, an interstitial and a rewarded video', async () => {
  // The simulated ad network fails about one load in ten and a banner that found none is
  // not asked for again: a fixed seed, whose first banner load fills.
  await open('?scene=Demo&seed=7');
  assert.strictEqual(await page.evaluate(() => window.parkingTest.scene()), 'Demo');
  await waitFrames(30);
  const shot = await screenshot('demo.png');
  figures.demoShot = shot;
  assert.ok(shot.colours > 50, `the screen shows a scene (${shot.colours} colours)`);

  await tapUntil('AdBannerButton', () => window.parkingTest.widget('AdBanner') !== null);
  await waitFrames(3);
  assert.ok((await screenshot('ad-banner.png')).colours > 50);
  for (const [button, kind, file] of [['AdInterstitialButton', 'interstitial', 'ad-interstitial.png'],
    ['AdVideoButton', 'rewarded video', 'ad-video.png']]) {
    await tapUntil(button, () => window.parkingTest.widget('AdFullScreen') !== null);
    await widget('AdTitle');
    await waitFrames(3);
    const ad = await screenshot(file);
    assert.ok(ad.colours > 20, `the ${kind} shows (${ad.colours} colours)`);
    // The cross may wait for its countdown; the player taps until the ad goes.
    await tapUntil('AdCloseButton', () => window.parkingTest.widget('AdFullScreen') === null);
    assert.ok(await shown('AdBannerButton'), `the demo is back after the ${kind}`);
  }
});

// The modes' scenes hold the saved level and car; the address sets them as --level does. The
// player waits for the preview, taps START, then holds the gas pedal.
for (const [level, scene, file] of [['starter:1', 'StarterMode', 'starter-mode.png'],
  ['arcade:1', 'ArcadeMode', 'arcade-mode.png'], ['career:1', 'CarrerMode', 'career-mode.png']]) {
  test(`?level=${level} opens ${scene} and its car drives by touch`, async () => {
    await open(`?level=${level}`);
    await page.waitForFunction((s) => window.parkingTest.scene() === s, { timeout: kWait }, scene);
    await waitFrames(30);
    const still = await screenshot(file);
    assert.ok(still.colours > 50, `${scene} shows a scene (${still.colours} colours)`);
    // The camera flies over the lot, then hands over and shows START.
    await tapUntil('EngineStartButton', () => window.parkingTest.widget('GasPedal') !== null);
    const c = centre(await widget('GasPedal'));
    await touch('touchStart', [{ x: c.x, y: c.y, id: 3 }]);
    try {
      await page.waitForFunction(() => window.parkingTest.speed() > 3, { timeout: kWait });
      const from = await page.evaluate(() => window.parkingTest.seconds());
      await page.waitForFunction((t) => window.parkingTest.seconds() > t + 1, { timeout: kWait }, from);
      const driving = await screenshot(file.replace('.png', '-driving.png'));
      assert.ok(driving.colours > 50, `${scene} shows the drive (${driving.colours} colours)`);
    } finally {
      await touch('touchEnd', []);
    }
    figures[scene] = { shot: still, speedKmh: Math.round(await page.evaluate(() => window.parkingTest.speed()) * 10) / 10 };
  });
}

test('an address the game refuses says why instead of loading for ever', async () => {
  await page.goto(base + 'index.html?level=garden:3', { waitUntil: 'load', timeout: kWait });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('error')).display !== 'none', { timeout: kWait });
  const text = await page.evaluate(() => document.getElementById('error').innerText);
  assert.match(text, /--level: "garden:3" is not/);
  await page.screenshot({ path: path.join(shots, 'start-refused.png') });
  assert.strictEqual(await page.evaluate(() => window.parkingFirstFrameAt), undefined);
});

test('a phone held upright is asked to turn sideways, and the game goes on when it does', async () => {
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: false });
  try {
    await open('?scene=TestDrive');
    const rotate = () => page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display);
    assert.strictEqual(await rotate(), 'flex');
    await page.screenshot({ path: path.join(shots, 'portrait.png') });
    await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
    assert.strictEqual(await rotate(), 'none');
    // The window follows the canvas: the controls are laid out again for the wide screen.
    await waitFrames(5);
    const pedal = await widget('GasPedal');
    assert.ok(pedal.x > 540, `the pedal sits on the right of the wide screen (x ${pedal.x})`);
  } finally {
    await page.setViewport({ width: 960, height: 540, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
  }
});
