// A phone player in the page, by touch alone: the consent form and the menus by taps, the
// tutorial ridden to its finish with the on-screen buttons (several fingers at once) and by
// tilting, the progress kept across a reload, a second tab refused, a refused write told to
// the player, and the run recorded in the page played back by the native game.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import * as h from './harness.mjs';

const why = h.missing();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Rides the race to its results by touch: a finger holds Sprint all along, another holds
// Left or Right towards a point a little ahead on the track, a third taps Jump before each
// hurdle; prompts and settings that wait for a tap are tapped shut.
async function rideByTouch(page, { limitMs = 240000, until } = {}) {
  // Where the controls are, looked up as they show (Jump comes with its tutorial prompt).
  const spot = {};
  const where = async (w) => (spot[w] = spot[w] || (await h.centre(page, w)));
  let steering = null;  // { way, finger }
  let sprint = null;
  let lastJump = 0;
  let last = null;
  let speed = 10;
  const end = Date.now() + limitMs;
  const letGo = async () => {
    if (steering) await steering.finger.end();
    if (sprint) await sprint.end();
    steering = null;
    sprint = null;
  };
  try {
    while (Date.now() < end) {
      const r = await h.probe(page, 'ride');
      if (!r.race || r.ended) return r;
      if (until && (await until(r))) return r;
      if (r.prompts.length > 0 || (await h.clearCovers(page))) {
        await letGo();
        if (r.prompts.length > 0) await h.tapAt(page, r.prompts[0].x + r.prompts[0].w / 2, r.prompts[0].y + r.prompts[0].h / 2);
        await sleep(150);
        last = null;
        continue;
      }
      if (r.distance === undefined) {
        await sleep(100);
        continue;
      }
      const now = Date.now();
      if (last && now > last.t && r.distance > last.d) speed = 0.7 * speed + 0.3 * ((r.distance - last.d) * 1000 / (now - last.t));
      last = { t: now, d: r.distance };
      const sprintAt = await where('HUD/SprintButton');
      if (!sprint && sprintAt) sprint = await h.fingerDown(page, sprintAt.x, sprintAt.y);
      const way = r.angle > 0.05 ? 'Right' : r.angle < -0.05 ? 'Left' : null;
      if ((steering && steering.way) !== way) {
        if (steering) await steering.finger.end();
        steering = null;
        const s = way && (await where('HUD/SteeringButtons/' + way));
        if (s) steering = { way, finger: await h.fingerDown(page, s.x, s.y) };
      }
      // Pressed a little early: the tap reaches the game a frame or two after this look.
      const next = r.hurdles.find((d) => d > 0);
      const jumpAt = await where('HUD/JumpButton');
      if (jumpAt && next !== undefined && !r.jumping && now - lastJump > 900 && next <= 1.0 + speed * 0.35 + speed * 0.12) {
        await h.tapAt(page, jumpAt.x, jumpAt.y);
        lastJump = now;
      }
      await sleep(40);
    }
    throw new Error('the race did not end in time');
  } finally {
    await letGo();
  }
}

// Back to the main menu by the Back buttons on the way (the level list, the garage).
async function toMainMenu(page) {
  // The main menu counts once it has stayed up for a few frames: a scene that opens on it
  // may switch to another screen (the results' Next opens the level list) a moment later.
  let upSince = -1;
  await h.until(page, async () => {
    if (await h.clearCovers(page)) return false;
    if (await h.centre(page, 'MainmenuPanel/Options')) {
      const frame = (await h.state(page)).frame;
      if (upSince < 0) upSince = frame;
      return frame - upSince >= 10;
    }
    upSince = -1;
    for (const back of ['leveldetails/Window/Back', 'levelPanel/Back', 'geragePanel/Back', 'quitPanel/Window/No']) {
      const c = await h.centre(page, back);
      if (c) {
        await h.tapAt(page, c.x, c.y);
        // Tapped once: on a slow machine a second tap before the screen changes would land on
        // whatever the next screen has there.
        await h.until(page, async () => !(await h.centre(page, back)), { what: `${back} gone`, timeout: 10000 }).catch(() => {});
        break;
      }
    }
    return false;
  }, { what: 'the main menu', every: 300, timeout: 60000 });
}

test('a phone player in the page', { skip: why || false, timeout: 15 * 60 * 1000 }, async (t) => {
  const server = await h.serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gallop-profile-'));
  let browser = await h.launch({ profile });
  t.after(async () => {
    await browser.close().catch(() => {});
    await server.close();
  });
  let page = await h.open(browser, server.url + '?record');

  await t.test('the page loads, draws and logs no error', async () => {
    await h.started(page);
    assert.equal(await page.$eval('#loading', (e) => e.hidden), true, 'the loading cover is gone');
    assert.equal(await page.$eval('#problem', (e) => e.hidden), true, 'no problem shown');
    const size = await page.$eval('#canvas', (c) => [c.width, c.height]);
    // SwiftShader draws one pixel a CSS pixel (the page's cap for a software renderer).
    assert.deepEqual(size, [844, 390], 'the canvas fills the landscape screen');
  });

  await t.test('taps answer the consent form and reach the menu', async () => {
    await h.toScene(page, 'menu');
    await h.until(page, async () => !(await h.clearCovers(page)) && (await h.centre(page, 'MainmenuPanel/Start')),
      { what: 'the main menu uncovered' });
    await sleep(500);
    const png = await h.picture(page, 'phone-menu');
    const m = h.measure(png, {});
    assert.ok(m.colours > 8, `the menu is one flat colour (${m.colours})`);
    assert.deepEqual(page.errors, []);
  });

  await t.test('the garage, the level list and level 1, by taps', async () => {
    await h.press(page, 'MainmenuPanel/Start', 'geragePanel/SelectHorse');
    await h.press(page, 'geragePanel/SelectHorse', 'levelPanel/LevelScroll/Viewport/Levels/Level1');
    await h.press(page, 'levelPanel/LevelScroll/Viewport/Levels/Level1', 'leveldetails/Window/Play');
    await h.tap(page, 'leveldetails/Window/Play');
    await h.toScene(page, 'race');
    await h.until(page, () => h.centre(page, 'HUD/SprintButton'), { what: 'the race HUD', timeout: 90000 });
  });

  await t.test('two fingers at once: steering while sprinting, and a jump while steering', async () => {
    // Past the first prompt, on the open track.
    await rideByTouch(page, { until: async (r) => r.distance > 40 && r.prompts.length === 0 && (await h.centre(page, 'HUD/JumpButton')) });
    const right = await h.centre(page, 'HUD/SteeringButtons/Right');
    const sprintAt = await h.centre(page, 'HUD/SprintButton');
    const jumpAt = await h.centre(page, 'HUD/JumpButton');
    const before = await h.probe(page, 'ride');
    const steer = await h.fingerDown(page, right.x, right.y);
    const sprint = await h.fingerDown(page, sprintAt.x, sprintAt.y);
    await sleep(700);
    const mid = await h.state(page);
    const jump = await h.fingerDown(page, jumpAt.x, jumpAt.y);
    const jumped = await h.until(page, async () => (await h.probe(page, 'ride')).jumping, { timeout: 3000, every: 30, what: 'a jump' })
      .catch(() => false);
    const after = await h.probe(page, 'ride');
    await jump.end();
    await sprint.end();
    await steer.end();
    assert.equal(mid.player.Shift, true, 'the horse sprints while the other finger steers');
    assert.ok(after.lateral - before.lateral > 0.3, `the horse did not go right (${before.lateral} → ${after.lateral})`);
    assert.ok(jumped, 'a third finger on Jump did not jump while two others held on');
  });

  await t.test('tilt steering from the device orientation', async () => {
    // Back on the middle of the track first.
    await rideByTouch(page, { until: (r) => Math.abs(r.lateral) < 2 && Math.abs(r.angle) < 0.15, limitMs: 30000 });
    await h.press(page, 'HUD/SettingsButton', 'SettingPanel/Window/SteerTilt');
    await h.tap(page, 'SettingPanel/Window/SteerTilt');
    await h.tap(page, 'SettingPanel/Window/Close');
    // How far the horse turns (radians, + to its right) while the phone is held so.
    const turn = async (beta) => {
      await page.cdp.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta, gamma: 0 });
      await sleep(150);
      const [ax, az] = (await h.probe(page, 'ride')).forward;
      await sleep(500);
      const [bx, bz] = (await h.probe(page, 'ride')).forward;
      return Math.atan2(az * bx - ax * bz, ax * bx + az * bz);
    };
    let right, left, s;
    try {
      s = await h.state(page);
      // The page is landscape (turned 90°): the device's top to the left, so raising it
      // lowers the screen's right edge.
      right = await turn(25);
      left = await turn(-25);
    } finally {
      await page.cdp.send('DeviceOrientation.clearDeviceOrientationOverride');
      await h.press(page, 'HUD/SettingsButton', 'SettingPanel/Window/SteerButtons');
      await h.tap(page, 'SettingPanel/Window/SteerButtons');
      await h.tap(page, 'SettingPanel/Window/Close');
    }
    assert.equal(s.player.istilt, true, 'tilt steering chosen');
    assert.equal(s.store.IsTilt, 1);
    assert.ok(right > 0.1, `tilting right did not turn the horse right (${right})`);
    assert.ok(left < -0.1, `tilting left did not turn the horse left (${left})`);
  });

  await t.test('a race picture: the sky, the track and the HUD', async () => {
    const fx = (v, size) => v / size;
    const light = (c) => c.r + c.g + c.b > 420;
    const differ = (a, b) => Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b);
    // A picture of the race with nothing over it: on a slow page a prompt may come up between
    // the look and the picture, so it is taken again (a few times at most) until one shows the
    // race as it runs.
    let m;
    for (let i = 0; i < 5; i++) {
      await rideByTouch(page, { until: (r) => r.prompts.length === 0 && r.distance > 0, limitMs: 30000 });
      const png = await h.picture(page, 'phone-race');
      const jump = await h.centre(page, 'HUD/JumpButton');
      m = h.measure(png, {
        // A wide phone screen shows the sky as a band along the top, between the HUD's progress
        // bar and its buttons.
        sky: [0.0, 0.05, 0.66, 0.8],
        ground: [0.75, 1.0, 0.3, 0.7],
        jump: [fx(jump.y - 30, 390), fx(jump.y + 30, 390), fx(jump.x - 30, 844), fx(jump.x + 30, 844)],
      });
      if ((await h.probe(page, 'ride')).prompts.length === 0 && differ(m.jump, m.ground) > 40) break;
    }
    assert.ok(m.colours > 8, 'one flat colour');
    assert.ok(light(m.sky), `no sky at the top: ${JSON.stringify(m.sky)}`);
    assert.ok(!light(m.ground), `sky where the track should be: ${JSON.stringify(m.ground)}`);
    assert.ok(differ(m.jump, m.ground) > 40, `no Jump button drawn over the track (${JSON.stringify(m.jump)})`);
  });

  let pageEnd;
  await t.test('level 1 ridden to its finish by touch alone', async () => {
    const r = await rideByTouch(page);
    assert.ok(r.ended, 'the race ended');
    pageEnd = await page.evaluate(() => {
      const st = JSON.parse(Module.ccall('gallop_web_probe', 'string', ['string'], ['state']));
      const whole = Module._gallop_web_record_finish();
      return { st, whole };
    });
    assert.equal(pageEnd.st.controller.completePanel.active, true, 'the tutorial is won');
    assert.equal(pageEnd.st.store.gamecoins, 400);
    assert.ok(pageEnd.st.store.levels >= 1);
    assert.deepEqual(page.errors, []);
  });

  await t.test('the run recorded in the page plays to the same finish natively', { skip: !h.nativeGallop() && 'no native build' }, async () => {
    assert.equal(pageEnd.whole, 1, 'the recording was written whole');
    const b64 = await page.evaluate(() => {
      const bytes = Module.FS.readFile('/tmp/gallop.replay');
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(s);
    });
    const file = path.join(h.ARTIFACTS, 'page-run.replay');
    fs.mkdirSync(h.ARTIFACTS, { recursive: true });
    fs.writeFileSync(file, Buffer.from(b64, 'base64'));
    const out = h.runNative(['--headless', '--replay', file]);
    const line = out.split('\n').reverse().find((l) => l.startsWith('STATE '));
    assert.ok(line, 'the replay printed its state');
    const native = JSON.parse(line.slice(6));
    assert.deepEqual(native.finish, pageEnd.st.finish, 'the same finish order and times');
    assert.equal(native.store.gamecoins, pageEnd.st.store.gamecoins);
    assert.equal(native.store.levels, pageEnd.st.store.levels);
    assert.deepEqual(native.records, pageEnd.st.records);
  });

  let kept;
  await t.test('a setting changed on the options screen', async () => {
    await h.until(page, async () => !(await h.clearCovers(page)), { what: 'no ad over the results' });
    await h.tap(page, 'CompletePanel/Window/Next');
    await h.toScene(page, 'menu');
    await toMainMenu(page);
    await h.press(page, 'MainmenuPanel/Options', 'OptionsPanel/Window/Music-');
    await h.tap(page, 'OptionsPanel/Window/Music-');
    await h.tap(page, 'OptionsPanel/Window/Music-');
    await h.tap(page, 'OptionsPanel/Window/Back');
    kept = await h.state(page);
    const music = kept.settings.find ? kept.settings : kept.settings;
    assert.ok(JSON.stringify(music).length > 2);
    // The copy reaches IndexedDB within a few frames of the commit.
    await h.until(page, () => page.evaluate(() => Module.gallopSave.copies > 0 && !Module.gallopSave.busy), { what: 'the save stored' });
  });

  await t.test('coins, levels, settings and the record survive a reload', async () => {
    await page.reload({ waitUntil: 'load' });
    await h.started(page);
    await h.toScene(page, 'menu');
    const s = await h.state(page);
    assert.equal(s.store.gamecoins, kept.store.gamecoins);
    assert.equal(s.store.levels, kept.store.levels);
    assert.deepEqual(s.settings, kept.settings);
    assert.deepEqual(s.records, kept.records);
    assert.ok(Object.keys(s.records).length > 0 || (Array.isArray(s.records) && s.records.length > 0), 'a record is kept');
  });

  await t.test('a second tab is refused and changes nothing', async () => {
    const second = await h.open(browser, server.url);
    await h.until(second, () => second.$eval('#problem', (e) => !e.hidden), { what: 'the refusal', timeout: 20000 });
    const text = await second.$eval('#problem', (e) => e.textContent);
    assert.match(text, /another tab/);
    assert.equal(await second.evaluate(() => window.gallopStartedAt), undefined, 'the second tab never started the game');
    assert.equal(await second.evaluate(() => typeof window.Module.ccall), 'undefined', 'nor loaded it');
    assert.deepEqual(second.errors, []);
    // The first tab plays on once it has the focus back (opening the second took it: a page
    // without the focus is away, as a window is).
    assert.equal(await page.$eval('#problem', (e) => e.hidden), true, 'the first tab shows no message');
    await page.bringToFront();
    await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
    // (Coming back, the player may be greeted by an app-open ad, closed as a player would.)
    const a = (await h.state(page)).frame;
    await h.until(page, async () => !(await h.clearCovers(page)) && (await h.state(page)).frame > a,
      { what: 'the first tab playing on', timeout: 20000 });
    // Closed, the first lets the second start by itself.
    const first = page;
    page = second;
    await first.close();
    await h.started(page, 90000);
    const s = await h.state(page);
    assert.equal(s.store.gamecoins, kept.store.gamecoins);
  });

  await t.test('a write the browser refuses is told to the player, and play goes on', async () => {
    await h.toScene(page, 'menu');
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function refuse() {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await toMainMenu(page);
    await h.press(page, 'MainmenuPanel/Options', 'OptionsPanel/Window/Music+');
    await h.tap(page, 'OptionsPanel/Window/Music+');
    const shown = await h.until(page, () => page.evaluate(() => Module.gallopPage.noticeShown), { what: 'the notice' });
    assert.match(shown, /Progress not saved: .*storage is full/);
    await h.picture(page, 'phone-storage-refused');
    const a = (await h.state(page)).frame;
    await sleep(300);
    assert.ok((await h.state(page)).frame > a, 'the game goes on');
    await h.tap(page, 'OptionsPanel/Window/Back');
  });
});
