// A list under the stage of the files the game writes into a folder of the
// page's file system (screenshots.js, replays.js): each file a download link
// with its size, and what the list adds beside it; a file written again is
// shown again, a file the game deleted (it keeps only the newest replays)
// leaves the list. Needs emscripten's FS and the list's element in
// index.html.
import {$} from "./dom.js";

// A list of the files in folder whose names pass matches, in the element
// listId, as type; beside(name, blob) gives what follows a file's link.
// Returns refresh(FS): brings the list up to date (FS is emscripten's, once
// it is there).
export function fileList({folder, matches, type, listId, beside}) {
    const shown = new Map(); // name -> {stamp, url, item}
    return (FS) => {
        if (!FS) return;
        let names = [];
        try {
            names = FS.readdir(folder).filter(matches).sort();
        } catch {
            return;
        }
        for (const [name, known] of shown) {
            if (names.includes(name)) continue;
            URL.revokeObjectURL(known.url);
            known.item.remove();
            shown.delete(name);
        }
        for (const name of names) {
            const path = folder + name;
            const stat = FS.stat(path);
            const known = shown.get(name);
            const stamp = stat.size + ":" + stat.mtime.getTime();
            if (known && known.stamp === stamp) continue;
            const bytes = FS.readFile(path);
            const blob = new Blob([bytes], {type});
            const url = URL.createObjectURL(blob);
            const item = known ? known.item : document.createElement("li");
            if (known) URL.revokeObjectURL(known.url);
            item.replaceChildren();
            const link = document.createElement("a");
            link.href = url;
            link.download = name;
            link.textContent = name;
            link.dataset.size = String(bytes.length);
            item.append(link, " (" + bytes.length.toLocaleString("en") + " bytes)", beside(name, blob, url));
            if (!known) $(listId).appendChild(item);
            shown.set(name, {stamp, url, item});
        }
    };
}
