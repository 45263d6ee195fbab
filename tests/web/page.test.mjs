// The page around the game: what it says when the browser cannot run the game or a file
// does not come, the phone held upright, the tab hidden, the desktop's keys and mouse, and
// the offline copy that lets it start without a connection after the first visit.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as h from './harness.mjs';

const why = h.missing();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const problemOf = async (page) => {
  await h.until(page, () => page.$eval('#problem', (e) => !e.hidden), { what: 'a message', timeout: 30000 });
  return page.$eval('#problem', (e) => e.textContent.replace(/\s+/g, ' ').trim());
};

// A desktop player's way to the main menu: the consent form and any ad answered with the
// mouse, until `widget` of the main menu is on screen.
const toMenuByMouse = async (page, widget = 'MainmenuPanel/Start') => {
  await h.started(page);
  await h.until(page, async () => {
    const o = await h.probe(page, 'overlay');
    const c = o.targets?.find((x) => ['Consent', 'Close', 'Skip'].includes(x.control));
    if (c) await page.mouse.click(c.rect.x + c.rect.w / 2, c.rect.y + c.rect.h / 2);
    return o.cover === 'None' && (await h.state(page)).scene === 'menu' && (await h.centre(page, widget));
  }, { what: 'the menu', timeout: 90000, every: 300 });
};

test('the page', { skip: why || false, timeout: 8 * 60 * 1000 }, async (t) => {
  const server = await h.serve();
  const browser = await h.launch();
  t.after(async () => {
    await browser.close().catch(() => {});
    await server.close();
  });

  await t.test('says plainly what is missing or did not load', async (tt) => {
    const cases = [
      {
        name: 'no WebAssembly',
        before: (p) => p.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
        says: /WebAssembly/,
      },
      {
        name: 'no WebGL 2',
        before: (p) => p.evaluateOnNewDocument(() => {
          const real = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : real.call(this, kind, ...rest);
          };
        }),
        says: /WebGL 2/,
      },
      { name: 'the data file missing', fail: { 'gallop.data': 404 }, says: /gallop\.data.*HTTP 404/ },
      { name: 'the program refused', fail: { 'gallop.wasm': 500 }, says: /gallop\.wasm.*HTTP 500/ },
    ];
    for (const c of cases) {
      await tt.test(c.name, async () => {
        server.fail = c.fail || {};
        const page = await h.open(browser, server.url, { before: c.before });
        try {
          assert.match(await problemOf(page), c.says);
          assert.equal(await page.evaluate(() => window.gallopStartedAt), undefined, 'the game did not start');
          // A file that did not come is the one error the browser itself logs.
          const own = page.errors.filter((e) => !/Failed to load resource/.test(e));
          assert.deepEqual(own, []);
        } finally {
          server.fail = {};
          await page.close();
        }
      });
    }
  });

  await t.test('a loading bar counts the bytes', async () => {
    const page = await h.open(browser, server.url, {
      before: (p) => p.evaluateOnNewDocument(() => {
        window.gallopSeen = [];
        new MutationObserver(() => {
          const e = document.getElementById('loading-text');
          if (e) window.gallopSeen.push(e.textContent);
        }).observe(document, { subtree: true, childList: true, characterData: true });
      }),
    });
    try {
      await h.started(page);
      const seen = await page.evaluate(() => window.gallopSeen);
      assert.ok(seen.some((s) => /Loading [\d.]+ of [\d.]+ MB/.test(s)), `no byte count shown: ${seen.slice(0, 5)}`);
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  await t.test('a phone held upright asks to be turned and the game waits', async () => {
    const page = await h.open(browser, server.url, { viewport: { ...h.PHONE, width: 390, height: 844, isLandscape: false } });
    try {
      await h.started(page);
      assert.equal(await page.$eval('#turn', (e) => getComputedStyle(e).display), 'flex');
      await h.until(page, () => page.evaluate(() => Module.gallopPage.away === true), { what: 'the game paused' });
      assert.equal((await h.state(page)).appPaused, true);
      await page.setViewport(h.PHONE);
      await h.until(page, () => page.evaluate(() => Module.gallopPage.away === false), { what: 'the game back' });
      assert.equal(await page.$eval('#turn', (e) => getComputedStyle(e).display), 'none');
      // The canvas follows the turn.
      await h.until(page, () => page.$eval('#canvas', (c) => c.width === 844 && c.height === 390), { what: 'the canvas resized' });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  await t.test('a hidden tab pauses the game at once and it comes back', async () => {
    const page = await h.open(browser, server.url, { viewport: h.DESKTOP });
    try {
      await h.started(page);
      const hide = (hidden) => page.evaluate((hidden) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
        return Module.gallopPage.away;  // read in the same task: the pause came with the event
      }, hidden);
      assert.equal(await hide(true), true);
      assert.equal((await h.state(page)).appPaused, true);
      assert.equal(await hide(false), false);
      assert.equal((await h.state(page)).appPaused, false);
    } finally {
      await page.close();
    }
  });

  await t.test('on a desktop: keys and the mouse work the menus as in the window', async () => {
    const page = await h.open(browser, server.url, { viewport: h.DESKTOP });
    try {
      await toMenuByMouse(page);
      const start = await h.until(page, () => h.centre(page, 'MainmenuPanel/Start'), { what: 'Start' });
      await page.mouse.click(start.x, start.y);
      await h.until(page, async () => (await h.centre(page, 'geragePanel/SelectHorse')) !== null, { what: 'the garage' });
      await page.keyboard.press('Escape');  // back, as in the window
      await h.until(page, async () => (await h.centre(page, 'MainmenuPanel/Start')) !== null, { what: 'back in the menu' });
      const png = await h.picture(page, 'desktop-menu');
      const m = h.measure(png, {});
      assert.equal(m.width, 1280);
      assert.ok(m.colours > 8);
      assert.equal(await h.centre(page, 'MainmenuPanel/Quit'), null, 'a page offers no Quit');

      // The options screen's Fullscreen asks the browser for it from the click, and says what
      // is true when the page leaves it by other means.
      const click = async (widget) => {
        const c = await h.until(page, () => h.centre(page, widget), { what: widget });
        await page.mouse.click(c.x, c.y);
      };
      const fullscreen = async () => (await h.state(page)).settings.fullscreen;
      await click('MainmenuPanel/Options');
      await click('OptionsPanel/Window/Fullscreen');
      await h.until(page, () => page.evaluate(() => document.fullscreenElement !== null), { what: 'the page full screen' });
      await h.until(page, async () => (await fullscreen()) === 'on', { what: 'the setting on' });
      await page.evaluate(() => document.exitFullscreen());
      await h.until(page, async () => (await fullscreen()) === 'off', { what: 'the setting off with the page' });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  await t.test('a gamepad works the menus as in the window', async () => {
    // The Gamepad API as a browser gives it for a standard pad; the test presses its buttons.
    const page = await h.open(browser, server.url, {
      viewport: h.DESKTOP,
      before: (p) => p.evaluateOnNewDocument(() => {
        const button = (down) => ({ pressed: down, touched: down, value: down ? 1 : 0 });
        const pad = { id: 'Test pad (STANDARD GAMEPAD Vendor: 045e Product: 028e)', index: 0, connected: true,
          mapping: 'standard', timestamp: 1, axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => button(false)) };
        navigator.getGamepads = () => [pad, null, null, null];
        window.testPad = {
          connect() {
            const e = new Event('gamepadconnected');
            e.gamepad = pad;
            window.dispatchEvent(e);
          },
          set(i, down) {
            pad.buttons[i] = button(down);
            pad.timestamp += 1;
          },
        };
      }),
    });
    try {
      await toMenuByMouse(page);
      await page.evaluate(() => window.testPad.connect());
      // A held for a few frames, then let go: a press as the pad gives it.
      const press = async (i) => {
        await page.evaluate((i) => window.testPad.set(i, true), i);
        await sleep(250);
        await page.evaluate((i) => window.testPad.set(i, false), i);
        await sleep(250);
      };
      // The first A picks the screen's main button (Start), the next presses it.
      await h.until(page, async () => {
        await press(0);
        return (await h.centre(page, 'geragePanel/SelectHorse')) !== null;
      }, { what: 'the garage by the pad\'s A', every: 100, timeout: 20000 });
      // B goes back, as Esc does.
      await h.until(page, async () => {
        await press(1);
        return (await h.centre(page, 'MainmenuPanel/Start')) !== null;
      }, { what: 'back in the menu by the pad\'s B', every: 100, timeout: 20000 });
      assert.deepEqual(page.errors, []);
    } finally {
      await page.close();
    }
  });

  await t.test('a tab killed at any moment after a change leaves a whole save', async () => {
    const toMenu = (page) => toMenuByMouse(page, 'MainmenuPanel/Options');
    const click = async (page, widget) => {
      const c = await h.until(page, () => h.centre(page, widget), { what: widget });
      await page.mouse.click(c.x, c.y);
    };
    let page = await h.open(browser, server.url, { viewport: h.DESKTOP });
    await toMenu(page);
    await h.until(page, () => page.evaluate(() => Module.gallopSave.copies > 0 && !Module.gallopSave.busy), { what: 'the first copy' });
    let volume = Number((await h.state(page)).settings.music_volume);
    // Each round turns the music down on the options screen and kills the tab a little later:
    // at once, while the copy to IndexedDB may be under way, and after it.
    for (const delay of [0, 5, 30, 200]) {
      await click(page, 'MainmenuPanel/Options');
      await click(page, 'OptionsPanel/Window/Music-');
      if (delay) await sleep(delay);
      // The renderer dies ("Page crashed!" comes as the page's error event): the call gets no
      // answer, and closing the dead tab may get none either.
      page.on('error', () => {});
      page.cdp.send('Page.crash').catch(() => {});
      await sleep(1000);
      await Promise.race([page.close().catch(() => {}), sleep(2000)]);
      page = await h.open(browser, server.url, { viewport: h.DESKTOP });
      await toMenu(page);
      assert.equal(await page.$eval('#problem', (e) => e.hidden), true, `a message after the kill ${delay} ms on`);
      const now = Number((await h.state(page)).settings.music_volume);
      assert.ok(now === volume || now === volume - 10, `the save holds ${now}, neither ${volume} nor the change (${delay} ms)`);
      volume = now;
      await h.until(page, () => page.evaluate(() => !Module.gallopSave.busy), { what: 'no copy under way' });
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  await t.test('installable, and it starts offline after the first visit', async () => {
    const page = await h.open(browser, server.url);
    try {
      await h.started(page);
      const manifest = await page.evaluate(async () => {
        const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const icons = await Promise.all(m.icons.map(async (i) => (await fetch(i.src)).ok));
        return { name: m.name, display: m.display, icons, sizes: m.icons.map((i) => i.sizes) };
      });
      assert.equal(manifest.name, 'Gallop');
      assert.ok(manifest.icons.every(Boolean), 'every icon comes');
      assert.ok(manifest.sizes.includes('512x512') && manifest.sizes.includes('192x192'));
      await h.until(page, () => page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return !!(r && r.active);
      }), { what: 'the service worker', timeout: 60000 });
      // The network goes away; the page starts from its offline copy.
      server.down = true;
      await page.reload({ waitUntil: 'load' });
      await h.started(page, 90000);
      assert.equal(await page.evaluate(() => !!navigator.serviceWorker.controller), true);
      assert.deepEqual(page.errors, []);
    } finally {
      server.down = false;
      await page.close();
    }
  });
});
