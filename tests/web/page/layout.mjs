// The picture's place as the page around it changes: inside the stage and
// never over the lists below it, whatever made the stage smaller (a list
// that grew, the window), at every window size.
import {check, openPage, waitForLog, frames} from "../harness.mjs";

// Run in the page: whether the picture lies inside the stage and fills it
// (4:3), and which points across the lists' heading and the first link of
// each list something else covers.
function pictureAndLists() {
    const stage = document.getElementById("stage").getBoundingClientRect();
    const picture = document.getElementById("screen").getBoundingClientRect();
    const panel = document.getElementById("screenshots-panel");
    const heading = document.createRange();
    heading.selectNodeContents(panel.firstChild);
    const texts = [
        ["the lists' heading", heading.getClientRects()[0], panel],
        ...["#screenshots a", "#replays a"].map((selector) => {
            const link = document.querySelector(selector);
            return [`the first link of ${selector.split(" ")[0]}`, link && link.getBoundingClientRect(), link];
        }),
    ];
    const covered = [];
    for (const [name, r, owner] of texts) {
        if (!r || r.width === 0) {
            covered.push(`${name} is not shown`);
            continue;
        }
        for (const share of [0.1, 0.5, 0.9]) {
            const x = r.left + share * r.width,
                y = r.top + r.height / 2;
            const on = document.elementFromPoint(x, y);
            if (!owner.contains(on)) covered.push(`${name} at ${x.toFixed(0)},${y.toFixed(0)} under ${on && on.id}`);
        }
    }
    const size = (r) => `${r.width.toFixed(0)}x${r.height.toFixed(0)} at ${r.left.toFixed(0)},${r.top.toFixed(0)}`;
    return {
        inside:
            picture.left >= stage.left - 0.5 &&
            picture.top >= stage.top - 0.5 &&
            picture.right <= stage.right + 0.5 &&
            picture.bottom <= stage.bottom + 0.5,
        fills: Math.abs(picture.width - Math.min(stage.width, (stage.height * 4) / 3)) <= 1,
        covered,
        story: `the picture ${size(picture)}, the stage ${size(stage)}`,
    };
}

export const tests = {
    async "the picture stays inside the stage and off the lists below as they grow, at every window size"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/", {width: 1280, height: 900});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        // The picture and the lists once the page has drawn what changed.
        const seen = async (what, listed) => {
            await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
            const {inside, fills, covered, story} = await page.evaluate(pictureAndLists);
            console.log(`    ${what}: ${story}`);
            check(inside && fills, `${what}: the picture fills the stage and stays inside it (${story})`);
            const missed = covered.filter((c) => listed.some((name) => c.startsWith(name)));
            check(missed.length === 0, `${what}: the lists' text shows (${missed.join("; ")})`);
        };
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await page.keyboard.press("F1");
        await page.waitForSelector("#screenshots a[data-size]", {timeout: 5000}).catch(() => null);
        await seen("1280x900, a screenshot listed", ["the lists' heading", "the first link of #screenshots"]);
        await page.keyboard.press("Escape");
        await page.waitForSelector("#replays a[data-size]", {timeout: 10000}).catch(() => null);
        const all = ["the lists' heading", "the first link of #screenshots", "the first link of #replays"];
        await seen("1280x900, a replay listed too", all);
        await page.setViewport({width: 1600, height: 700});
        await seen("1600x700", all);
        // A phone's size upright (touch left out: puppeteer would load the
        // page again): the lists lie behind the menu, over the stage once
        // it is open.
        await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3});
        await page.click("#menu");
        await seen("390x844 at 3 device pixels to the CSS pixel, the menu open", all);
        await page.close();
    },
};
