// The screenshots the game writes into the page's file system (F1, and every
// game over), listed under the stage as BMP links, each with a PNG link the
// browser converts. Needs emscripten's FS and the markup of index.html.
import {$} from "./dom.js";
import {download} from "./download.js";
import {showMessage} from "./message.js";

const folder = "/vantora3/SCREENSHOTS/";
const shots = new Map(); // name -> {stamp, url, item}

// Keeps the list up to date, four times a second, with the screenshots of
// the game Module runs.
export function startScreenshotList(Module) {
    setInterval(() => listScreenshots(Module.FS), 250);
}

// Lists new and changed screenshots; FS is emscripten's, once it is there.
export function listScreenshots(FS) {
    if (!FS) return;
    let names = [];
    try {
        names = FS.readdir(folder);
    } catch {
        return;
    }
    for (const name of names.filter((n) => /^screen-?\d+\.bmp$/.test(n)).sort()) {
        const path = folder + name;
        const stat = FS.stat(path);
        const known = shots.get(name);
        const stamp = stat.size + ":" + stat.mtime.getTime();
        if (known && known.stamp === stamp) continue;
        const bytes = FS.readFile(path);
        const url = URL.createObjectURL(new Blob([bytes], {type: "image/bmp"}));
        const item = known ? known.item : document.createElement("li");
        if (known) URL.revokeObjectURL(known.url);
        item.replaceChildren();
        const link = document.createElement("a");
        link.href = url;
        link.download = name;
        link.textContent = name;
        link.dataset.size = String(bytes.length);
        const png = document.createElement("a");
        png.href = "#";
        png.className = "png";
        png.textContent = "PNG";
        png.addEventListener("click", (e) => {
            e.preventDefault();
            downloadPng(name, url);
        });
        item.append(link, " (" + bytes.length.toLocaleString("en") + " bytes)", png);
        if (!known) $("screenshots").appendChild(item);
        shots.set(name, {stamp, url, item});
    }
}

// A screenshot as PNG: the browser decodes the game's BMP and encodes it again.
async function downloadPng(name, url) {
    try {
        const image = await createImageBitmap(await (await fetch(url)).blob());
        const canvas = document.createElement("canvas");
        canvas.width = image.width;
        canvas.height = image.height;
        canvas.getContext("2d").drawImage(image, 0, 0);
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
        download(name.replace(/\.bmp$/, ".png"), blob, "image/png");
    } catch {
        showMessage("Screenshot", "This browser could not convert " + name + " to PNG.");
    }
}
