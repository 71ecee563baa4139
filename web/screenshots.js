// The screenshots the game writes into the page's file system (F1, and every
// game over), listed under the stage as BMP links, each with a PNG link the
// browser converts. Needs emscripten's FS and the markup of index.html.
import {download} from "./download.js";
import {fileList} from "./file-list.js";
import {showMessage} from "./message.js";

const folder = "/vantora3/SCREENSHOTS/";

// Keeps the list up to date, four times a second, with the screenshots of
// the game Module runs.
export function startScreenshotList(Module) {
    setInterval(() => listScreenshots(Module.FS), 250);
}

// Lists new and changed screenshots, each with a PNG link beside it; FS is
// emscripten's, once it is there.
export const listScreenshots = fileList({
    folder,
    matches: (name) => /^screen-?\d+\.bmp$/.test(name),
    type: "image/bmp",
    listId: "screenshots",
    beside: (name, _blob, url) => {
        const png = document.createElement("a");
        png.href = "#";
        png.className = "png";
        png.textContent = "PNG";
        png.addEventListener("click", (e) => {
            e.preventDefault();
            downloadPng(name, url);
        });
        return png;
    },
});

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
