// Plays the web build in headless chromium as a player on a phone would: waits for the first
// frame, holds the gas pedal with a finger (and the wheel with another) and sees the car speed
// up, looks at the screen, switches the controls (which saves), reloads and finds them kept.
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

let server, browser, page, client, base, profile;
const figures = {};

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
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warn') console.log(`page: ${m.text()}`); });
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

async function widget(name) {
  await page.waitForFunction((n) => window.parkingTest.widget(n) !== null, { timeout: kWait }, name);
  return page.evaluate((n) => window.parkingTest.widget(n), name);
}

const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
const touch = (type, points) => client.send('Input.dispatchTouchEvent', { type, touchPoints: points });

async function tap(name, id = 9) {
  const c = centre(await widget(name));
  await touch('touchStart', [{ x: c.x, y: c.y, id }]);
  await page.waitForFunction((f) => window.parkingTest.frames() > f + 2, {}, await page.evaluate(() => window.parkingTest.frames()));
  await touch('touchEnd', []);
}

// Distinct colours in a screenshot, counted by the browser's own PNG decoder.
async function screenshot(name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  const data = fs.readFileSync(file).toString('base64');
  const probe = await browser.newPage();
  try {
    return await probe.evaluate(async (b64) => {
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
  } finally { await probe.close(); }
}

test('the test drive starts, its size is within a phone download', async () => {
  await open();
  const t = await page.evaluate(() => {
    const all = [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')];
    return { firstFrameMs: window.parkingFirstFrameAt, transferred: all.reduce((s, e) => s + (e.transferSize || 0), 0),
      files: all.map((e) => [e.name.split('/').pop(), e.transferSize, e.decodedBodySize]) };
  });
  figures.firstFrameMs = Math.round(t.firstFrameMs);
  figures.transferredBytes = t.transferred;
  figures.files = t.files;
  assert.ok(t.transferred > 0 && t.transferred < 10 * 1024 * 1024, `transferred ${t.transferred} bytes`);
  await widget('GasPedal');
  assert.ok(Math.abs(await page.evaluate(() => window.parkingTest.speed())) < 0.5, 'the car waits at the start');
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

test('the demo scene draws in the browser too', async () => {
  await open('?scene=Demo');
  await page.waitForFunction((f) => window.parkingTest.frames() > f + 30, { timeout: kWait }, 0);
  const shot = await screenshot('demo.png');
  figures.demoShot = shot;
  assert.ok(shot.colours > 50, `the screen shows a scene (${shot.colours} colours)`);
});
