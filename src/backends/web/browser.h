#pragma once

// The browser's side of the web platform: functions the page implements in JavaScript
// (web/glimmerfen.js, reached through the emscripten library browser_library.js).
//
// Every call returns at once. What the browser does asynchronously (a clip loading, a
// share sheet, a pointer going down) is kept by the page and read back here once a frame,
// so the seams stay synchronous for the game. Strings are UTF-8 and end with a zero;
// coordinates are canvas pixels, origin at the top left, unless said otherwise.

#include <cstdint>

extern "C" {

// --- The screen -------------------------------------------------------------------------
// The canvas in device pixels: its CSS size times the device pixel ratio, following
// resizes and rotations.
int gf_screen_width();
int gf_screen_height();
// Canvas pixels along each edge that the system covers (a notch, its bars, rounded
// corners: the browser's safe-area insets) into `out`: left, top, right, bottom.
void gf_safe_area(int* out);
// Input since the last call, four numbers an event (kind, x, y, wheel; y up from the
// bottom edge, the engine's screen coordinates): kind 0 press, 1 release, 2 page hidden,
// 3 page shown, 4 move, 5 cancel, 6 wheel (`wheel` in clicks, up positive). Returns the
// number of events written (at most `capacity`).
int gf_take_input(double* events, int capacity);

// --- Video: one <video> element a stream ------------------------------------------------
// A new element loading `url` (paused on its first picture once loaded); returns its id.
int gf_video_open(const char* url);
void gf_video_close(int id);
void gf_video_play(int id);
void gf_video_pause(int id);
// Back to the start, paused on the first picture.
void gf_video_rewind(int id);
void gf_video_set_loop(int id, int looping);
void gf_video_set_audio(int id, int muted, double volume);
// The element's state into `out` (kVideoState* below).
void gf_video_state(int id, double* out);

// --- Drawing on the canvas (Canvas 2D) --------------------------------------------------
void gf_draw_begin(int width, int height);
void gf_draw_end();
// A rectangle with corners rounded by `radius`; with `outline` > 0 only a border that
// wide. A `fill` below 1 draws that share of it: `fill_method` 0 from the left, 1 from the
// bottom, 2 clockwise from the top (radial; `round` draws the disc's share).
void gf_draw_shape(double x, double y, double w, double h, double radius, double outline,
                   double fill, int fill_method, int round, double rotation, double r, double g,
                   double b, double a);
// The picture at `url` tinted by (r, g, b, a): 1 drawn, 0 still loading, -1 it cannot be
// loaded.
int gf_draw_picture(const char* url, double x, double y, double w, double h, double fill,
                    int fill_method, double rotation, double r, double g, double b, double a);
// Vector icon `id` (engine/ui/icon.h) as large as fits in the rectangle, centred, in the
// colour (r, g, b, a). `parts` describes it the first time the page sees the id: per part
// kind, cut, width, centre x, centre y, radius, from, to, point count, then the points (x,
// y), all in the unit box.
void gf_draw_icon(int id, const float* parts, int count, double x, double y, double w, double h,
                  double rotation, double r, double g, double b, double a);
// The element's current picture, kept in shape inside the rectangle (black bars); 0 when
// it has none yet.
int gf_draw_video(int id, double x, double y, double w, double h, double alpha);
// `text` in DejaVu Sans (bold or not) at `size` pixels, wrapped to `w`, shrunk until its
// widest word fits, aligned 0 left, 1 centre, 2 right, centred vertically in the rectangle.
void gf_draw_text(const char* text, double x, double y, double w, double h, double size, int bold,
                  int align, double r, double g, double b, double a);
void gf_clip_push(double x, double y, double w, double h);
void gf_clip_pop();

// --- Sound (Web Audio) ------------------------------------------------------------------
// Fetches and decodes the sound at `url` ahead of its first play.
void gf_sound_load(const char* url);
// Plays it from the start; returns a voice id, 0 while it is not decoded yet.
int gf_sound_play(const char* url, int looping, double gain);
void gf_sound_gain(int voice, double gain);
void gf_sound_stop(int voice);

// --- Around the game --------------------------------------------------------------------
void gf_vibrate(int milliseconds);
// Keeps the screen on (Wake Lock) while `on` and the page is shown.
void gf_keep_awake(int on);
void gf_open_link(const char* url);
// The Web Share API where there is one, else the clipboard.
void gf_share(const char* text);
// 1 when a share went to the clipboard since the last call (the page then shows the
// notice), 2 when the clipboard refused it, 0 otherwise.
int gf_take_share_result();
// A line for the browser's console (analytics, attribution, the game's log).
void gf_console(const char* line);
// Trace lines of a scripted run, for the page to collect.
void gf_trace(const char* text);
// A scripted run has ended: 0 the script held, 1 it did not.
void gf_script_ended(int status, const char* message);
}

namespace engine::web {

// Slots of gf_video_state's output.
enum VideoState : int {
  kVideoReady = 0,  // 1 once the element has a picture to show
  kVideoPresented,  // pictures presented since the last play or rewind
  kVideoMediaTime,  // seconds: the media time of the picture on show
  kVideoDuration,   // seconds; 0 until known
  kVideoWraps,      // times a looping element went back to its start
  kVideoEnded,      // 1 when a non-looping element reached its end
  kVideoFailed,     // 1 when the element cannot play its source
  kVideoStateSize
};

}  // namespace engine::web
