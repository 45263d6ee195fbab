#pragma once
// The save in the browser's storage (IndexedDB through emscripten's IDBFS); the work is done
// on the page's side, in web_page.js, which says why it keeps what it keeps.

extern "C" {
// Mounts `dir` and fills it from IndexedDB; then calls gallop_web_storage_ready(failed).
void gallop_save_mount(const char* dir);
// After a frame: copies the folder back to IndexedDB if a file in it changed.
void gallop_save_after_frame();
}
